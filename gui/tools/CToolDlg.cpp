// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tools/CToolDlg.h"

#include "core/shared/SettingsTable.h"
#include "gui/tools/CNumberField.h"
#include "gui/tools/PostGuard.h"
#include "gui/tools/ToolPaneOwner.h"
#include "gui/widgets/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <thread>

namespace corvale {

namespace {

// Takes a tool pane through a run: the host is resolved on a detached thread, OnResolved opens the
// socket and starts the worker through the derived class, and PostRunEnd brings the end back to
// the pane's thread. Three flags, for resolving, running and a live worker, decide what the button
// says and whether it answers, and they change on the pane's thread only. Stop does not wait for
// the worker, so a new start has to wait until EndOfRun has joined it. Derived classes add fields
// bound to their settings, which LoadSettings then fills.
constexpr int kHostRow = 0;
constexpr int kClearRow = 1;
constexpr int kHostSpan = CToolDlg::kFieldColumns - CToolDlg::kHostColumn;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Title()
{
    return QGuiApplication::applicationDisplayName();
}

} // namespace

// Only the controls common to the tools are made here. Derived constructors add their own, and the
// values come later through LoadSettings, because Table() is virtual and does not reach the
// derived class from here.
CToolDlg::CToolDlg(ToolKind kind, const ToolPaneCaptions& captions, ToolPaneOwner& owner, MessageBoxes& boxes,
                   ReverseLookup lookup, QWidget* parent)
    : QWidget(parent), m_owner(owner), m_boxes(boxes), m_captions(captions), m_lookup(std::move(lookup)),
      m_pLine(new QFrame(this)), m_pHost(new QComboBox(this)), m_pStart(new QPushButton(this)),
      m_pClear(new QPushButton(this)), m_pGrid(new QGridLayout),
      m_resolveGuard(std::make_shared<PostGuard>(this)), m_sink(owner.WindowObject(), owner), m_session(kind)
{
    m_pLine->setObjectName(QStringLiteral("line"));
    m_pLine->setFrameShape(QFrame::HLine);
    m_pLine->setFrameShadow(QFrame::Sunken);

    m_pHost->setObjectName(QStringLiteral("host"));
    m_pHost->setEditable(true);
    // Pressing Enter must not add an entry of its own, as the box lists what m_history holds.
    m_pHost->setInsertPolicy(QComboBox::NoInsert);
    // The typed text is what starts: nothing completes it to a remembered host behind the user's back.
    m_pHost->setCompleter(nullptr);
    m_pHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_pStart->setObjectName(QStringLiteral("start"));
    m_pStart->setText(Q(captions.start));
    m_pClear->setObjectName(QStringLiteral("clear"));
    m_pClear->setText(Q(captions.clear));
    connect(m_pStart, &QPushButton::clicked, this, &CToolDlg::OnStartStop);
    connect(m_pClear, &QPushButton::clicked, this, &CToolDlg::Clear);

    auto* hostLabel = new QLabel(Q(captions.host), this);
    hostLabel->setBuddy(m_pHost);
    m_pGrid->addWidget(hostLabel, kHostRow, 0);
    m_pGrid->addWidget(m_pHost, kHostRow, kHostColumn, 1, kHostSpan);
    m_pGrid->addWidget(m_pStart, kHostRow, kButtonColumn);
    m_pGrid->addWidget(m_pClear, kClearRow, kButtonColumn);

    auto* box = new QVBoxLayout(this);
    box->addWidget(m_pLine);
    box->addLayout(m_pGrid);
    // A narrow view clips the pane, as it would a dialog, rather than holding the window wide.
    box->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

CToolDlg::~CToolDlg()
{
    // A look-up still under way finds nobody to answer to; nothing waits for it.
    m_resolveGuard->Cancel();
    // Unlike the look-up, the worker is waited for, because it runs on m_session, which goes with
    // the pane.
    EndRun();
}

// The field keeps a reference to value, which must live as long as the field does. The connection
// is made after the field has set itself to its low bound, so value is not overwritten; the two
// may differ until LoadSettings runs.
CNumberField* CToolDlg::AddNumberField(const std::string& caption, NumberRange range, int32_t& value, int row,
                                       int column, const char* name)
{
    auto* field = new CNumberField(range, this);
    field->setObjectName(QString::fromLatin1(name));
    auto* label = new QLabel(Q(caption), this);
    label->setBuddy(field);
    m_pGrid->addWidget(label, row, column);
    m_pGrid->addWidget(field, row, column + 1);
    connect(field, &CNumberField::numberChanged, this, [&value](int32_t number) { value = number; });
    m_numbers.emplace_back(field, &value);
    return field;
}

// Bound by reference in the same way as a number field. The box starts unticked whatever value
// holds, until LoadSettings sets it.
QCheckBox* CToolDlg::AddCheckBox(const std::string& caption, bool& value, int row, int column, int span,
                                 const char* name)
{
    auto* check = new QCheckBox(Q(caption), this);
    check->setObjectName(QString::fromLatin1(name));
    m_pGrid->addWidget(check, row, column, 1, span);
    connect(check, &QCheckBox::toggled, this, [&value](bool on) { value = on; });
    m_checks.emplace_back(check, &value);
    return check;
}

// ---- settings

void CToolDlg::LoadSettings(Registry& reg)
{
    Table().Read(reg);
    // Clamping in the fields alone would not be enough. With a low bound of 1 and a stored 0, the
    // field already shows 1, so SetNumber changes nothing, no signal fires and the setting would
    // stay 0.
    ClampSettings();
    for (const auto& [field, value] : m_numbers)
        field->SetNumber(*value);
    for (const auto& [check, value] : m_checks)
        check->setChecked(*value);
    m_history.Load(reg, Kind() == ToolKind::Ping ? kPingKey : kTracerKey);
    ShowHistory(0);
}

void CToolDlg::SaveSettings(Registry& reg)
{
    Table().WriteAll(reg);
    m_history.Save(reg, Kind() == ToolKind::Ping ? kPingKey : kTracerKey);
}

// ---- remembered hosts

void CToolDlg::ShowHistory(size_t selected)
{
    // Refilling the box is not a choice by the user, so its signals are held back meanwhile. With
    // an empty history, index 0 fails the size test below and nothing is selected.
    const QSignalBlocker blocker(m_pHost);
    m_pHost->clear();
    for (const std::string& entry : m_history.Entries())
        m_pHost->addItem(Q(entry));
    if (selected < m_history.Size())
        m_pHost->setCurrentIndex(int(selected));
}

void CToolDlg::SetHost(const QString& text)
{
    // The host is shown at the place that FindOrAdd returns; moving it to the top is left to a
    // start that resolves.
    ShowHistory(m_history.FindOrAdd(text.toStdString()));
}

QString CToolDlg::HostText() const
{
    return m_pHost->currentText();
}

// ---- run

bool CToolDlg::CanStartStop() const
{
    // The button is dead in two cases: during the look-up, and after Stop while the worker is
    // still finishing (running false, alive true). During a run it answers, as it is then the way
    // to stop.
    return !m_bResolving && (m_bRunning || !m_bWorkerAlive);
}

void CToolDlg::UpdateStartButton()
{
    m_pStart->setText(Q(m_bRunning ? m_captions.stop : m_captions.start));
    m_pStart->setEnabled(CanStartStop());
}

void CToolDlg::OnStartStop()
{
    // Repeats the button's own test, so that a call not made by a click cannot start a second run
    // beside a live worker.
    if (!CanStartStop())
        return;
    if (m_bRunning)
        Stop();
    else
        Start();
}

void CToolDlg::Start()
{
    const QString text = HostText();
    if (text.isEmpty()) {
        m_boxes.Information(this, Title(), QString::fromLatin1(kNoHostMessage));
        return;
    }
    // Set before the thread starts, so that the button cannot start a second look-up.
    m_bResolving = true;
    UpdateStartButton();
    setCursor(Qt::BusyCursor);
    ShowStatus(QString::fromLatin1(Status().resolving));
    // The resolver may take seconds: the answer comes back queued, or finds the pane gone.
    std::thread([guard = m_resolveGuard, pane = this, text, takeName = TakesTargetName(), lookup = m_lookup] {
        // Everything used here was copied on the pane's thread, including the answer of
        // TakesTargetName, so the look-up reads no member of a pane that may be gone.
        const ResolvedHost host = ResolveToolHost(text.toStdString(), takeName, lookup);
        // pane is used only by the posted call, which runs only while the pane is there.
        guard->Post([pane, host, text] { pane->OnResolved(host, text); });
    }).detach();
}

// Both failures return before the rows are deleted, so the previous run stays on view and the
// button offers Start again.
void CToolDlg::OnResolved(const ResolvedHost& host, const QString& text)
{
    m_bResolving = false;
    unsetCursor();
    UpdateStartButton();
    const ToolStatusTexts& status = Status();
    if (!host.resolved) {
        m_boxes.Information(this, Title(), QString::fromLatin1(kUnresolvedMessage) + text);
        ShowStatus(QString::fromLatin1(status.unresolved));
        return;
    }
    ShowStatus(QString::fromLatin1(status.working));
    // The text is remembered as it was typed, not as it was resolved, and a host that does not
    // resolve is not added.
    m_history.MoveToTop(text.toStdString());
    ShowHistory(0);
    m_owner.SaveSettings();

    const ToolOpenResult open = OpenSocket(m_session, host.target);
    if (!open.Ok()) {
        m_boxes.Critical(this, Title(), Q(open.boxText));
        ShowStatus(QString::fromLatin1(open.step == ToolOpenResult::Step::InitFailed
                                           ? status.socketInitFailed
                                           : status.socketEventFailed));
        return;
    }
    // The rows go once the socket is open but before the worker starts, so none of the new run's
    // rows are lost.
    m_owner.DeleteAllRows();
    StartWorker(m_session, host);
    // Setting the flags after the start is no race: even if the worker ends at once, its EndOfRun
    // is queued and cannot run before this function has returned to the event loop.
    m_bWorkerAlive = true;
    m_bRunning = true;
    UpdateStartButton();
}

void CToolDlg::Stop()
{
    // This only asks the worker to end. m_bWorkerAlive stays true, so the button reads Start but
    // is disabled until the queued EndOfRun.
    m_session.Stop();
    m_bRunning = false;
    UpdateStartButton();
    OnStopped();
}

void CToolDlg::PostRunEnd(std::function<void()> shown)
{
    // Queued behind the run's rows; dropped when the pane has gone meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, shown = std::move(shown)] {
            // Comes first, so that the status and whoever receives runEnded find the worker joined
            // and the pane ready for another start.
            EndOfRun();
            shown();
            emit runEnded();
        },
        Qt::QueuedConnection);
}

void CToolDlg::EndOfRun()
{
    m_session.Join(); // its last act was to post this
    m_bWorkerAlive = false;
    m_bRunning = false;
    UpdateStartButton();
}

// Stop has to precede Join, which would otherwise wait for the run to end by itself, and a ping
// until interrupted does not. The flags and the button are left alone.
void CToolDlg::EndRun()
{
    m_session.Stop();
    m_session.Join();
}

// The session is not touched: a run under way goes on, and the rows it adds later appear in the
// emptied list.
void CToolDlg::Clear()
{
    m_owner.DeleteAllRows();
    ShowStatus(QString::fromLatin1(Status().ready));
}

void CToolDlg::ShowStatus(const QString& text)
{
    m_owner.ShowStatus(text);
}

} // namespace corvale
