// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>
#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace corvale {

class CFolderBarItem;

// A folder bar: folder buttons stacked full width (up to the open folder at the top, the rest at the
// bottom) and between them the open folder's items as large icons with captions, scrolled when needed.
class CFolderBarCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CFolderBarCtrl(QWidget* parent = nullptr);
    ~CFolderBarCtrl() override;

    // Icons by index for AddItem's image form (like an image list).
    void SetImageList(const QList<QIcon>& images);
    // Edge of the item icons in pixels (32 by default; 16 makes a compact bar).
    void SetIconSize(int pixels);
    int IconSize() const { return m_nIconSize; }

    // Returns the new folder's index. The first folder added is opened.
    int AddFolder(const QString& caption, int data = 0);
    // Appends an item to `folder`; returns its index in the folder, -1 for a folder that does not exist.
    int AddItem(int folder, const QString& caption, const QIcon& icon, int data = 0);
    int AddItem(int folder, const QString& caption, int image, int data = 0);

    int GetFolderCount() const { return int(m_folders.size()); }
    int GetItemCount(int folder) const;
    QString GetFolderCaption(int folder) const;
    int GetFolderData(int folder) const;
    QString GetItemCaption(int folder, int item) const;
    int GetItemData(int folder, int item) const;
    void SetFolderCaption(int folder, const QString& caption);
    void SetItemCaption(int folder, int item, const QString& caption);
    // A disabled item is drawn greyed, takes no clicks and is passed over by the arrow keys.
    void SetItemEnabled(int folder, int item, bool enabled);
    bool IsItemEnabled(int folder, int item) const;

    // Opens a folder (scrolled to its top) and emits folderChanged; an index that does not exist is ignored.
    void SetOpenFolder(int index);
    int GetOpenFolder() const { return m_nOpen; } // -1 while there are no folders

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    void itemClicked(int folder, int item, int data);
    void folderChanged(int folder);

private:
    struct Item
    {
        QString caption;
        QIcon icon;
        int data = 0;
        bool enabled = true;
    };
    struct Folder
    {
        QString caption;
        int data = 0;
        std::vector<Item> items;
        QPushButton* button = nullptr;
    };

    void Relayout();
    // The narrowest the bar can be without cutting a folder's or an item's caption, in any folder.
    int CaptionWidth() const;
    void FitFolderCaptions();
    void RebuildItems();
    // The focus goes to the first enabled item from `item` on in the direction of `step`.
    void FocusItem(int item, int step);
    bool ValidItem(int folder, int item) const;

    std::vector<Folder> m_folders;
    QList<QIcon> m_images;
    int m_nOpen = -1;
    int m_nIconSize = 32;

    QVBoxLayout* m_pLayout;
    QScrollArea* m_pScroll;
    QWidget* m_pItemPane;
    QVBoxLayout* m_pItemLayout;
    std::vector<CFolderBarItem*> m_itemWidgets;
};

} // namespace corvale
