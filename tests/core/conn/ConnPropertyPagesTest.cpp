// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnPropertyPages.h"

#include "core/conn/AddressText.h"
#include "core/conn/HostLookupPool.h"
#include "fakes/SlowHostLookup.h"
#include "platform/Resolver.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvale {
namespace {

using test::SlowHostLookup;

// Exercises the property pages that step through a selection of connections, and the pool that
// looks up host names for their addresses. Show gives the fields with numeric addresses at once
// and returns look-up requests; each carries a visit, a field and an address, which come back with
// the answer so that TakeAnswer can tell a current answer from a stale one. The pool tests use a
// fake resolver that holds its calls until Release, so their order is fixed: request, wait for the
// calls, check the blocked state, release, then collect.
std::string ThisHostName()
{
    std::string name;
    EXPECT_TRUE(GetLocalHostName(name));
    return name;
}

// Repeats the request's marks unchanged, since TakeAnswer judges an answer by them. Passing a
// request from an earlier Show therefore makes a stale answer, and an empty name stands for a
// look-up that found none.
HostLookupAnswer Answer(const HostLookupRequest& request, const std::string& name)
{
    return {request.visit, request.field, request.address, name};
}

// The ports are as the list displays them, names or numbers: "ftp" has to be turned back into 21
// for "ftp [21]", while "40000" is expected to stay a bare number.
const ConnRowTexts kTcpRow = {"TCP", "10.0.0.1", "40000", "192.0.2.7", "ftp", "ESTABLISHED"};
const ConnRowTexts kTcp6Row = {"TCPv6", "fe80::1%lo", "22", "2001:db8::7", "40000", "ESTABLISHED"};
const ConnRowTexts kUdpRow = {"UDP", "0.0.0.0", "53", "N/A", "N/A", "LISTEN"};
const ConnRowTexts kLoopbackRow = {"TCP", "127.0.0.1", "40000", "127.0.0.1", "21", "ESTABLISHED"};

TEST(ConnPropertyPages, StepsThroughTheSelectionAndCountsInTheCaption)
{
    // The 4 is the index of a list row, not a place in the selection, so the caption still says 1
    // of 1. A refused step must leave that index alone.
    ConnPropertyPages one({4});
    EXPECT_EQ(one.Caption(), "Connection 1 of 1");
    EXPECT_FALSE(one.CanGoBack());
    EXPECT_FALSE(one.CanGoNext());
    EXPECT_FALSE(one.GoNext());
    EXPECT_FALSE(one.GoBack());
    EXPECT_EQ(one.ListIndex(), 4);

    ConnPropertyPages three({1, 5, 9});
    // The steps run on one object, each from where the last one stopped, so their order matters:
    // back is refused at row 1, next reaches 5 and then 9, another next is refused there, and back
    // returns to 5.
    struct Step
    {
        bool next; // else back
        bool moved;
        int listIndex;
        const char* caption;
        bool canBack;
        bool canNext;
    } steps[] = {
        {false, false, 1, "Connection 1 of 3", false, true},
        {true, true, 5, "Connection 2 of 3", true, true},
        {true, true, 9, "Connection 3 of 3", true, false},
        {true, false, 9, "Connection 3 of 3", true, false},
        {false, true, 5, "Connection 2 of 3", true, true},
    };
    for (const Step& s : steps) {
        // The move has to come first, because the checks below read the state it leaves.
        EXPECT_EQ(s.next ? three.GoNext() : three.GoBack(), s.moved) << s.caption;
        EXPECT_EQ(three.ListIndex(), s.listIndex) << s.caption;
        EXPECT_EQ(three.Caption(), s.caption);
        EXPECT_EQ(three.CanGoBack(), s.canBack) << s.caption;
        EXPECT_EQ(three.CanGoNext(), s.canNext) << s.caption;
    }
}

// The fields at once, the addresses that wait for a name, and the fields once the names come.
TEST(ConnPropertyPages, AddressesShowTheirNumbersUntilTheNamesCome)
{
    // A wildcard or loopback local address is shown under this machine's own name, so the expected
    // texts are built from it at run time rather than written out.
    const std::string host = ThisHostName();
    struct Case
    {
        const char* what;
        ConnRowTexts row;
        ConnPropertyFields now;
        std::vector<std::string> lookUps; // the addresses asked for, local first
        std::vector<std::string> names;   // the answers, in the same order ("" for none)
        ConnPropertyFields named;
    } cases[] = {
        {"IPv4",
         kTcpRow,
         {"TCP", "10.0.0.1 [10.0.0.1]", "40000", "192.0.2.7 [192.0.2.7]", "ftp [21]", "ESTABLISHED"},
         {"10.0.0.1", "192.0.2.7"},
         {"", "far.example"},
         {"TCP", "10.0.0.1 [10.0.0.1]", "40000", "far.example [192.0.2.7]", "ftp [21]", "ESTABLISHED"}},
        // The services database knows tcp, not the list's TCPv6; the zone stays in the brackets.
        {"IPv6",
         kTcp6Row,
         {"TCPv6", "fe80::1 [fe80::1%lo]", "ssh [22]", "2001:db8::7 [2001:db8::7]", "40000", "ESTABLISHED"},
         {"fe80::1", "2001:db8::7"},
         {"near6.example", "far6.example"},
         {"TCPv6", "near6.example [fe80::1%lo]", "ssh [22]", "far6.example [2001:db8::7]", "40000",
          "ESTABLISHED"}},
        {"UDP",
         kUdpRow,
         {"UDP", host + " [0.0.0.0]", "domain [53]", "N/A", "N/A", "LISTEN"},
         {},
         {},
         {"UDP", host + " [0.0.0.0]", "domain [53]", "N/A", "N/A", "LISTEN"}},
        {"loopback",
         kLoopbackRow,
         {"TCP", host + " [127.0.0.1]", "40000", "localhost [127.0.0.1]", "ftp [21]", "ESTABLISHED"},
         {},
         {},
         {"TCP", host + " [127.0.0.1]", "40000", "localhost [127.0.0.1]", "ftp [21]", "ESTABLISHED"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh pages for each case, so that no pending look-up or name carries over from the
        // previous one.
        ConnPropertyPages pages({0});
        const std::vector<HostLookupRequest> requests = pages.Show(c.row);
        EXPECT_EQ(pages.Fields(), c.now);
        // Fatal on a mismatch, because the loop below uses the request's position as an index into
        // lookUps and names.
        ASSERT_EQ(requests.size(), c.lookUps.size());
        EXPECT_EQ(pages.LookupPending(), !requests.empty());
        for (size_t i = 0; i < requests.size(); ++i) {
            // The request carries the bare address: for the local end of the IPv6 row this is
            // "fe80::1", although the field shows "fe80::1%lo" in its brackets.
            EXPECT_EQ(AddressText(requests[i].address), c.lookUps[i]);
            EXPECT_EQ(pages.TakeAnswer(Answer(requests[i], c.names[i])), !c.names[i].empty());
            // A second answer to the same look-up changes nothing.
            EXPECT_FALSE(pages.TakeAnswer(Answer(requests[i], "again.example")));
        }
        EXPECT_EQ(pages.Fields(), c.named);
        EXPECT_FALSE(pages.LookupPending());
    }
}

// An answer for a page left, even when the same page is shown again, belongs to an earlier visit.
TEST(ConnPropertyPages, AnswersToAnEarlierShowingAreDropped)
{
    ConnPropertyPages pages({0, 1});
    const std::vector<HostLookupRequest> first = pages.Show(kTcpRow);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_TRUE(pages.GoNext());
    const std::vector<HostLookupRequest> second = pages.Show(kTcp6Row);
    // Kept so that the refused answer can be shown to leave the fields of the second page
    // untouched.
    const ConnPropertyFields shown = pages.Fields();
    EXPECT_FALSE(pages.TakeAnswer(Answer(first[1], "far.example")));
    EXPECT_EQ(pages.Fields(), shown);

    ASSERT_TRUE(pages.GoBack());
    const std::vector<HostLookupRequest> again = pages.Show(kTcpRow);
    // This answer has the same field and address as again[1] below; the visit alone tells the two
    // apart.
    EXPECT_FALSE(pages.TakeAnswer(Answer(first[1], "far.example")));
    EXPECT_FALSE(pages.TakeAnswer(Answer(second[1], "far6.example")));
    EXPECT_EQ(pages.Fields().remoteAddress, "192.0.2.7 [192.0.2.7]");
    EXPECT_TRUE(pages.TakeAnswer(Answer(again[1], "far.example")));
    EXPECT_EQ(pages.Fields().remoteAddress, "far.example [192.0.2.7]");
}

TEST(ConnPropertyPages, ARowThatHasGoneShowsEmptyFields)
{
    ConnPropertyPages pages({7});
    const std::vector<HostLookupRequest> before = pages.Show(kTcpRow);
    // Showing no row starts no look-ups and also ends the earlier visit. Otherwise the answer
    // below would write a remote name into fields that should stay empty.
    EXPECT_TRUE(pages.Show(std::nullopt).empty());
    EXPECT_EQ(pages.Fields(), ConnPropertyFields{});
    EXPECT_FALSE(pages.LookupPending());
    EXPECT_FALSE(pages.TakeAnswer(Answer(before[1], "far.example")));
    EXPECT_EQ(pages.Fields(), ConnPropertyFields{});
}

// The answers a pool hands over, kept for the test's thread.
class Answers
{
public:
    // The callable keeps a pointer to this object, so it must outlive the pool that calls it. The
    // tests declare the answers before the pool, which destroys the pool first.
    HostLookupPool::Deliver Deliver()
    {
        return [this](HostLookupAnswer answer) {
            std::lock_guard lock(m_mutex);
            m_answers.push_back(std::move(answer));
            m_changed.notify_all();
        };
    }
    // Gives up after five seconds and returns a copy of what has come, possibly fewer than count,
    // so callers assert the size before indexing.
    std::vector<HostLookupAnswer> WaitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is tested before the first sleep too, so answers delivered before this
        // call are not missed.
        m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_answers.size() >= count; });
        return m_answers;
    }
    // Does not wait, which suits the checks that nothing has been delivered.
    size_t Count()
    {
        std::lock_guard lock(m_mutex);
        return m_answers.size();
    }

private:
    // Guards m_answers, which the deliveries fill while the test's thread reads it.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<HostLookupAnswer> m_answers;
};

IpAddress Addr(const char* text)
{
    return AddressFromText(text);
}

TEST(HostLookupPool, LooksUpSideBySideAndHandsBackTheAskersMarks)
{
    const auto resolver = SlowHostLookup::Make({{"192.0.2.7", "far.example"}});
    Answers answers;
    HostLookupPool pool(SlowHostLookup::Lookup(resolver), answers.Deliver());
    pool.Request({3, 0, Addr("10.0.0.1")});
    pool.Request({3, 1, Addr("192.0.2.7")});
    // Both wait on the resolver at once: one slow answer does not hold up the other field.
    ASSERT_TRUE(resolver->WaitForCalls(2));
    EXPECT_EQ(answers.Count(), 0u);
    resolver->Release();
    std::vector<HostLookupAnswer> got = answers.WaitFor(2);
    ASSERT_EQ(got.size(), 2u);
    // Parallel look-ups may finish in either order; sorting by field makes the indexes below
    // fixed.
    std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.field < b.field; });
    EXPECT_EQ(got[0].visit, 3u);
    EXPECT_EQ(got[0].address, Addr("10.0.0.1"));
    EXPECT_EQ(got[0].name, "");
    EXPECT_EQ(got[1].visit, 3u);
    EXPECT_EQ(got[1].field, 1);
    EXPECT_EQ(got[1].name, "far.example");
}

// Destroyed while a look-up blocks: it returns without waiting for the resolver, and the late
// answer is handed to nobody.
TEST(HostLookupPool, GoesWithoutWaitingAndHandsOverNothingAfterwards)
{
    const auto resolver = SlowHostLookup::Make({{"192.0.2.7", "far.example"}});
    Answers answers;
    {
        HostLookupPool pool(SlowHostLookup::Lookup(resolver), answers.Deliver());
        pool.Request({1, 1, Addr("192.0.2.7")});
        // Makes sure the look-up is already inside the resolver when the end of the block destroys
        // the pool.
        ASSERT_TRUE(resolver->WaitForCalls(1));
    }
    EXPECT_EQ(resolver->Returned(), 0) << "the pool waited for the resolver";
    resolver->Release();
    ASSERT_TRUE(resolver->WaitForReturned(1));
    // A missing delivery cannot be waited for, so a late one gets 50 ms to show up after the
    // resolver has returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(answers.Count(), 0u);
}

TEST(HostLookupPool, DroppedRequestsAreNotLookedUp)
{
    const auto resolver = SlowHostLookup::Make({});
    Answers answers;
    // The last argument, 1, keeps the look-ups to one at a time, so that the second request has to
    // queue behind the blocked first.
    HostLookupPool pool(SlowHostLookup::Lookup(resolver), answers.Deliver(), 1);
    pool.Request({1, 0, Addr("192.0.2.1")});
    ASSERT_TRUE(resolver->WaitForCalls(1));
    pool.Request({1, 1, Addr("192.0.2.2")});
    pool.DropQueued();
    pool.Request({2, 0, Addr("192.0.2.3")});
    resolver->Release();
    const std::vector<HostLookupAnswer> got = answers.WaitFor(2);
    ASSERT_EQ(got.size(), 2u);
    // No sorting is needed here: with one look-up at a time the answers come in the order of the
    // requests.
    EXPECT_EQ(got[0].address, Addr("192.0.2.1"));
    EXPECT_EQ(got[1].address, Addr("192.0.2.3"));
    // Two calls for three requests show that the dropped address never reached the resolver, not
    // merely that its answer was withheld.
    EXPECT_EQ(resolver->Calls(), 2);
}

} // namespace
} // namespace corvale
