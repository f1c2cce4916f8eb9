// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnLogSettings.h"

#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace corvale {

class ConnLogger;
class FileDialog;
class MessageBoxes;
class Registry;

// The Logging dialog (File > Logging...): where the connection log goes and what it holds.
class CDlgLogging : public QDialog
{
    Q_OBJECT

public:
    // files: the save-file dialog that Browse opens.
    CDlgLogging(const ConnLogSettings& settings, FileDialog& files, QWidget* parent = nullptr);

    // The values as the controls hold them.
    ConnLogSettings Settings() const;

private:
    void EnableControls();
    void Browse();

    FileDialog& m_files;
    QCheckBox* m_pEnable;
    QLineEdit* m_pPath;
    QPushButton* m_pBrowse;
    QCheckBox* m_pClear;
    QCheckBox* m_pIgnoreFilter;
    QCheckBox* m_pConvert;
    QCheckBox* m_pProcess;
    QRadioButton* m_pTcp;
    QRadioButton* m_pUdp;
};

// The Logging command: the dialog over parent with the stored values; on OK they are stored and
// logging restarts with them. A log file that cannot be opened is told in a message box, and
// logging stays stopped.
void RunLoggingDialog(Registry& reg, ConnLogger& logger, MessageBoxes& boxes, FileDialog& files,
                      QWidget* parent);

// Start-up: logging starts as stored; a log file that cannot be opened is told in a message box.
void StartLoggingAtStartup(Registry& reg, ConnLogger& logger, MessageBoxes& boxes, QWidget* parent);

} // namespace corvale
