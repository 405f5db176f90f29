// The one table of the program's pictures: (image list, index) -> icon of the Breeze
// icon theme (Debian package breeze-icon-theme, installed by scripts/setup). Windows
// load their image lists by name (TImageList::LoadIconSet); add rows here when a
// window needs a picture. Every row is checked by a test against the installed theme.
#include "platform/vcl/ImgList.h"

namespace vcl {

const char* IconThemeName() { return "breeze"; }

const std::vector<TIconEntry>& IconTable()
{
    static const std::vector<TIconEntry> table = {
        // The main window's tool bar (large pictures; drawn greyed when disabled).
        {"ToolImages", 0, "go-home-large"},
        {"ToolImages", 1, "view-financial-list"},
        {"ToolImages", 2, "view-calendar"},
        {"ToolImages", 3, "view-time-schedule"},
        {"ToolImages", 4, "view-calendar-tasks"},
        {"ToolImages", 5, "view-financial-budget"},
        {"ToolImages", 6, "view-bank"},
        {"ToolImages", 7, "office-chart-bar"},
        {"ToolImages", 8, "view-currency-list"},
        {"ToolImages", 9, "view-financial-account"},
        {"ToolImages", 10, "view-financial-category-expense"},
        {"ToolImages", 11, "user-group-properties"},
        {"ToolImages", 12, "configure"},

        // Small pictures of the main menu and the status bar.
        {"MainMenuIcons", 0, "document-new"},
        {"MainMenuIcons", 1, "document-open"},
        {"MainMenuIcons", 2, "document-save"},
        {"MainMenuIcons", 3, "document-save-as"},
        {"MainMenuIcons", 4, "document-print"},
        {"MainMenuIcons", 5, "application-exit"},
        {"MainMenuIcons", 6, "edit-undo"},
        {"MainMenuIcons", 7, "edit-redo"},
        {"MainMenuIcons", 8, "list-add"},
        {"MainMenuIcons", 9, "edit-copy"},
        {"MainMenuIcons", 10, "document-edit"},
        {"MainMenuIcons", 11, "edit-delete"},
        {"MainMenuIcons", 12, "edit-find"},
        {"MainMenuIcons", 13, "go-next"},
        {"MainMenuIcons", 14, "go-previous"},
        {"MainMenuIcons", 15, "help-contents"},
        {"MainMenuIcons", 16, "help-about"},
        {"MainMenuIcons", 17, "view-refresh"},
        {"MainMenuIcons", 18, "document-encrypt"},
        {"MainMenuIcons", 19, "view-currency-list"},
        {"MainMenuIcons", 20, "view-financial-account"},
        {"MainMenuIcons", 21, "view-financial-category-expense"},
        {"MainMenuIcons", 22, "system-users"},
        {"MainMenuIcons", 23, "view-pim-contacts"},
        {"MainMenuIcons", 24, "im-user"},
        {"MainMenuIcons", 25, "folder-documents"},
        {"MainMenuIcons", 26, "tag"},
        {"MainMenuIcons", 27, "configure"},
        {"MainMenuIcons", 28, "document-import"},
        {"MainMenuIcons", 29, "document-export"},
        {"MainMenuIcons", 30, "edit-clear-history"},
        {"MainMenuIcons", 31, "document-open-recent"},
        {"MainMenuIcons", 32, "view-financial-transfer-reconcile"},
        {"MainMenuIcons", 33, "accessories-calculator"},
        {"MainMenuIcons", 34, "cloud-download"},
        {"MainMenuIcons", 35, "internet-web-browser"},
        {"MainMenuIcons", 36, "system-software-update"},
        {"MainMenuIcons", 37, "edit-table-insert-column-right"},
        {"MainMenuIcons", 38, "im-user"},
        {"MainMenuIcons", 57, "database-index"},

        // The pictures of directory entries (categories, accounts, users...): an
        // entry's icon index names one; 0 is no icon. The small list is drawn in
        // 18-pixel cells, the large one at 24 pixels.
#define KELBO_ENTRY_ICONS(list)                                                                        \
        {list, 1, "food"}, {list, 2, "go-home"}, {list, 3, "car"}, {list, 4, "phone"}, {list, 5, "tv"},    \
        {list, 6, "applications-games"}, {list, 7, "applications-education"}, {list, 8, "food-cake"},   \
        {list, 9, "drink-martini"}, {list, 10, "wallet-open"}, {list, 11, "view-bank"},                  \
        {list, 12, "view-financial-account-credit-card"}, {list, 13, "view-financial-account-cash"},     \
        {list, 14, "view-financial-account-savings"}, {list, 15, "taxes-finances"}, {list, 16, "animal"}, \
        {list, 17, "help-donate"}, {list, 18, "network-flightmode-on"}, {list, 19, "office-chart-line"},  \
        {list, 20, "im-user"}, {list, 21, "battery-good"}, {list, 22, "weather-showers"},               \
        {list, 23, "tools"}, {list, 24, "headphones"}, {list, 25, "applications-internet"},              \
        {list, 26, "flower-shape"}, {list, 27, "applications-office"}, {list, 28, "favorite"}
        KELBO_ENTRY_ICONS("CategoriesIcons16"),
        KELBO_ENTRY_ICONS("CategoriesIcons24"),
#undef KELBO_ENTRY_ICONS

        // The filter bar's buttons and status menus.
        {"ToolBarImages", 0, "view-financial-account"},
        {"ToolBarImages", 1, "view-financial-category-expense"},
        {"ToolBarImages", 2, "view-pim-contacts"},
        {"ToolBarImages", 3, "im-user"},
        {"ToolBarImages", 4, "folder-documents"},
        {"ToolBarImages", 5, "tag"},
        {"ToolBarImages", 6, "favorite"},
        {"ToolBarImages", 7, "rating-unrated"},
        {"ToolBarImages", 8, "checkbox"},
        {"ToolBarImages", 9, "task-complete"},
        {"ToolBarImages", 10, "view-financial-transfer-reconcile"},
        {"ToolBarImages", 11, "arrow-down-double"},
        {"ToolBarImages", 12, "arrow-down"},
        {"ToolBarImages", 13, "flag"},
        {"ToolBarImages", 14, "arrow-up"},
        {"ToolBarImages", 15, "arrow-up-double"},
        {"ToolBarImages", 16, "dialog-error"},
        {"ToolBarImages", 17, "task-reminder"},
        {"ToolBarImages", 18, "task-complete"},

        // The search box: clear cross and magnifier.
        {"SearchIcon", 0, "edit-clear-locationbar-rtl"},
        {"SearchIcon", 1, "edit-find"},

        // Buttons of the entry editors' access bar: OK, OK disabled, Cancel, Cancel
        // disabled, access.
        {"ButtonIcons", 0, "dialog-ok"},
        {"ButtonIcons", 1, "dialog-ok"},
        {"ButtonIcons", 2, "dialog-cancel"},
        {"ButtonIcons", 3, "dialog-cancel"},
        {"ButtonIcons", 4, "object-locked"},

        // The column chooser's buttons: down, up, to the bottom, to the top (each twice:
        // the picture of the disabled button, then of the enabled one).
        {"ColumnButtonIcons", 0, "go-down"},
        {"ColumnButtonIcons", 1, "go-down"},
        {"ColumnButtonIcons", 2, "go-up"},
        {"ColumnButtonIcons", 3, "go-up"},
        {"ColumnButtonIcons", 4, "go-bottom"},
        {"ColumnButtonIcons", 5, "go-bottom"},
        {"ColumnButtonIcons", 6, "go-top"},
        {"ColumnButtonIcons", 7, "go-top"},
    };
    return table;
}

} // namespace vcl
