// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// Builds a new box at each call, because a button takes its text from the translators installed
// when it is created.
QString CancelText()
{
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// The locale as the desktop hands it over in LANG, codeset and all.
TEST(QtTranslations, StandardButtonsSpeakTheLocalesLanguage)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The translations are a separate part of the toolkit's installation, so their absence skips
    // the test and does not fail it.
    if (!QFileInfo::exists(folder + "/qtbase_de.qm"))
        GTEST_SKIP() << "the toolkit's German translations are not installed in " << folder.toStdString();
    const QString english = CancelText();

    QTranslator* german = InstallQtTranslations(*qApp, QLocale(QStringLiteral("de_DE.UTF-8")));
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(CancelText(), "Abbrechen");
    // The translator belongs to the caller: it is taken out of the application and then deleted,
    // so the other tests get English buttons again.
    QCoreApplication::removeTranslator(german);
    delete german;
    EXPECT_EQ(CancelText(), english);
}

TEST(QtTranslations, ALanguageWithoutTranslationsKeepsEnglish)
{
    const QString english = CancelText();
    // Null means that nothing was installed, so there is nothing to remove afterwards.
    EXPECT_EQ(InstallQtTranslations(*qApp, QLocale(QLocale::C)), nullptr);
    EXPECT_EQ(CancelText(), english);
}

} // namespace
} // namespace corvale
