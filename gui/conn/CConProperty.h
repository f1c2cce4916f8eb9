// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/AddressText.h"
#include "core/conn/ConnPropertyPages.h"
#include "core/conn/HostLookupPool.h"

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;

namespace corvale {

class CConnView;

// The property dialog: the selected connections one at a time with host and service names spelled
// out, "< Back" and "Next >" stepping through them. It shows texts only. The addresses show their
// numeric form at once and the names when the reverse look-ups answer.
class CConProperty : public QDialog
{
    Q_OBJECT

public:
    // The texts of the list row at an index, none when the list has no such row.
    using RowSource = std::function<std::optional<ConnRowTexts>(int listIndex)>;

    CConProperty(std::vector<int> listIndices, RowSource rows, HostNameLookup lookup,
                 QWidget* parent = nullptr);
    ~CConProperty() override;

    const ConnPropertyPages& Pages() const { return m_pages; }

private:
    void ShowPage();
    void ShowFields();
    void TakeAnswer(const HostLookupAnswer& answer);

    ConnPropertyPages m_pages;
    RowSource m_rows;
    QGroupBox* m_pGroup;
    std::array<QLabel*, ConnColumnCount> m_pValues{};
    QPushButton* m_pBack;
    QPushButton* m_pNext;
    QPushButton* m_pOk;
    // Last, so that it goes first: once it is gone no answer is posted to this object, and one
    // posted before is dropped with the object's pending events.
    HostLookupPool m_lookups;
};

// The Property command: the dialog for the view's selected rows, opened modal without waiting for
// it to close (it deletes itself when closed); null when no row is selected.
CConProperty* ShowProperties(CConnView& view, QWidget* parent, HostNameLookup lookup = LookupHostName);

} // namespace corvale
