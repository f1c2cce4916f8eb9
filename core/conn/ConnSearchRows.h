// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnDetails.h"
#include "core/conn/ConnListOrder.h"
#include "core/conn/ConnTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvale {

class InterfaceNameCache;
class PortNameCache;

// What a row's texts are made with besides its key and details, as the list shows them.
struct ConnSearchTexts
{
    bool convertPorts = false;
    PortNameCache* names = nullptr;
    InterfaceNameCache* zones = nullptr;
    ConnExtraColumns shown = 0; // the extra columns whose texts count
};

// The search's side of the list's rows, kept from one refresh to the next in step with them: a
// row's texts (those the list shows, case-folded once) are made when it comes or its details
// change, and whether it matches is tested again only then or when the search text changed. At
// 100,000 rows formatting every row's texts on each refresh would cost the window's thread three
// times the refresh itself. A row whose key is not the one its texts were made for (told by a
// hash of the key) and every row of a list of another length is made again, so a missed Insert
// or Erase costs time, not a wrong match.
class ConnSearchRows
{
public:
    ConnSearchRows();
    ~ConnSearchRows();

    // A row came at index row, or the one there went; Clear forgets every row.
    void Insert(size_t row);
    void Erase(size_t row);
    void Clear();
    size_t Size() const;
    // The names in the texts may have changed (another services file): every row's texts are made
    // again at the next Match.
    void Remake();

    // shown[i] is whether keys[i] matches search (which is not empty), with details[i] its
    // details when details is given.
    void Match(const std::vector<ConnKey>& keys, const ConnRowDetails* details, const ConnSearch& search,
               const ConnSearchTexts& texts, std::vector<uint8_t>& shown);

    // The rows whose texts the last Match made.
    size_t Made() const { return m_made; }

private:
    struct Entry;
    struct Row;
    class Slots;
    Row& Take(uint32_t& slot);
    void Make(Row& row, const ConnKey& key, const ConnDetail* detail, const ConnSearchTexts& texts);

    std::vector<Row> m_rows;       // by slot
    std::vector<uint32_t> m_free;  // slots of rows that went
    std::unique_ptr<Slots> m_list; // the list's rows in order, as slots
    std::string m_search;          // the search text the rows' matches are for
    bool m_convertPorts = false;   // and the texts' form
    ConnExtraColumns m_shown = 0;
    bool m_anyDetail = false; // some row's texts were made with details
    size_t m_made = 0;
};

} // namespace corvale
