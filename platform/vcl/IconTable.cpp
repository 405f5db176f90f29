// The one table of the program's pictures: (image list, index) -> icon of the Breeze
// icon theme (Debian package breeze-icon-theme, installed by scripts/setup). Windows
// load their image lists by name (TImageList::LoadIconSet); add rows here when a
// window needs a picture. Every row is checked by a test against the installed theme.
// The two entry-icon lists ("CategoriesIcons16", "CategoriesIcons24") are not here:
// they come from the entry-icon catalogue (EntryIconTable.cpp).
//
// A transaction's status has one picture in every list, menu and button: uncleared
// "chronometer", cleared "checkbox", reconciled "view-financial-transfer-reconciled".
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

        // The filter bar's buttons and status menus.
        {"ToolBarImages", 0, "view-financial-account"},
        {"ToolBarImages", 1, "view-financial-category-expense"},
        {"ToolBarImages", 2, "view-pim-contacts"},
        {"ToolBarImages", 3, "im-user"},
        {"ToolBarImages", 4, "folder-documents"},
        {"ToolBarImages", 5, "tag"},
        {"ToolBarImages", 6, "favorite"},
        {"ToolBarImages", 7, "rating-unrated"},
        {"ToolBarImages", 8, "chronometer"},
        {"ToolBarImages", 9, "checkbox"},
        {"ToolBarImages", 10, "view-financial-transfer-reconciled"},
        {"ToolBarImages", 11, "arrow-down-double"},
        {"ToolBarImages", 12, "arrow-down"},
        {"ToolBarImages", 13, "flag"},
        {"ToolBarImages", 14, "arrow-up"},
        {"ToolBarImages", 15, "arrow-up-double"},
        {"ToolBarImages", 16, "dialog-error"},
        {"ToolBarImages", 17, "task-reminder"},
        {"ToolBarImages", 18, "task-complete"},

        // The bulk-actions panel's buttons and menus.
        {"ActionButtonIcons", 0, "view-financial-category-expense"},
        {"ActionButtonIcons", 1, "view-pim-contacts"},
        {"ActionButtonIcons", 2, "im-user"},
        {"ActionButtonIcons", 3, "tag"},
        {"ActionButtonIcons", 4, "favorite"},
        {"ActionButtonIcons", 5, "rating-unrated"},
        {"ActionButtonIcons", 6, "chronometer"},
        {"ActionButtonIcons", 7, "checkbox"},
        {"ActionButtonIcons", 8, "view-financial-transfer-reconciled"},
        {"ActionButtonIcons", 9, "edit-rename"},
        {"ActionButtonIcons", 10, "object-locked"},
        {"ActionButtonIcons", 11, "view-visible"},
        {"ActionButtonIcons", 12, "user-properties"},
        {"ActionButtonIcons", 13, "object-unlocked"},
        {"ActionButtonIcons", 14, "view-hidden"},
        {"ActionButtonIcons", 15, "dialog-error"},
        {"ActionButtonIcons", 16, "task-reminder"},
        {"ActionButtonIcons", 17, "task-complete"},
        {"ActionButtonIcons", 18, "arrow-down-double"},
        {"ActionButtonIcons", 19, "arrow-down"},
        {"ActionButtonIcons", 20, "flag"},
        {"ActionButtonIcons", 21, "arrow-up"},
        {"ActionButtonIcons", 22, "arrow-up-double"},
        {"ActionButtonIcons", 23, "folder-documents"},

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

        // The directory tree frame's buttons and menu: add, add child, edit, delete,
        // close, up, down, sort, OK, expand all, collapse all, move to root, cancel.
        {"CategoriesButtons", 0, "list-add"},
        {"CategoriesButtons", 1, "format-indent-more"},
        {"CategoriesButtons", 2, "document-edit"},
        {"CategoriesButtons", 3, "edit-delete"},
        {"CategoriesButtons", 4, "window-close"},
        {"CategoriesButtons", 5, "go-up"},
        {"CategoriesButtons", 6, "go-down"},
        {"CategoriesButtons", 7, "view-sort-ascending-name"},
        {"CategoriesButtons", 8, "dialog-ok"},
        {"CategoriesButtons", 9, "expand-all"},
        {"CategoriesButtons", 10, "collapse-all"},
        {"CategoriesButtons", 11, "go-top"},
        {"CategoriesButtons", 15, "dialog-cancel"},

        // The directories window's tool bar, by its buttons' images.
        {"TypesToolBarImages", 0, "view-financial-list"},
        {"TypesToolBarImages", 1, "view-pim-contacts"},
        {"TypesToolBarImages", 2, "im-user"},
        {"TypesToolBarImages", 3, "view-calendar-tasks"},
        {"TypesToolBarImages", 5, "view-financial-account-loan"},
        {"TypesToolBarImages", 6, "tag"},
        {"TypesToolBarImages", 8, "folder-documents"},
        {"TypesToolBarImages", 9, "view-financial-budget"},

        // The entry editor's scope of a top-level category: income and expenses,
        // income, expenses.
        {"TypeIcon", 0, "view-financial-list"},
        {"TypeIcon", 1, "view-financial-category-income"},
        {"TypeIcon", 2, "view-financial-category-expense"},

        // The transactions list: group rows, status and access marks, row captions.
        {"TransactionIcons", 0, "view-financial-category-expense"},
        {"TransactionIcons", 1, "view-financial-category-income"},
        {"TransactionIcons", 2, "exchange-positions"},
        {"TransactionIcons", 3, "view-financial-account-loan"},
        {"TransactionIcons", 4, "format-list-unordered"},
        {"TransactionIcons", 5, "view-split-left-right"},
        {"TransactionIcons", 6, "object-locked"},
        {"TransactionIcons", 7, "mail-attachment"},
        {"TransactionIcons", 8, "view-financial-list"},
        {"TransactionIcons", 9, "chronometer"},
        {"TransactionIcons", 10, "checkbox"},
        {"TransactionIcons", 11, "view-financial-transfer-reconciled"},
        {"TransactionIcons", 12, "favorite"},
        {"TransactionIcons", 13, "rating-unrated"},
        {"TransactionIcons", 14, "object-locked"},
        {"TransactionIcons", 15, "view-hidden"},
        {"TransactionIcons", 17, "view-calendar-day"},
        {"TransactionIcons", 18, "task-reminder"},
        {"TransactionIcons", 19, "view-calendar-upcoming-days"},
        {"TransactionIcons", 20, "view-calendar"},
        {"TransactionIcons", 21, "view-calendar-upcoming-days"},
        {"TransactionIcons", 22, "chronometer"},
        {"TransactionIcons", 23, "checkbox"},
        {"TransactionIcons", 24, "view-financial-transfer-reconciled"},
        // The transactions list's buttons: add, add split, copy, edit, delete.
        {"TransactionButtonIcons", 0, "list-add"},
        {"TransactionButtonIcons", 1, "view-split-left-right"},
        {"TransactionButtonIcons", 2, "edit-copy"},
        {"TransactionButtonIcons", 3, "document-edit"},
        {"TransactionButtonIcons", 4, "edit-delete"},

        // The period selector: previous and next, then the standard periods of its menu.
        {"PeriodIcons", 0, "go-previous"},
        {"PeriodIcons", 1, "go-next"},
        {"PeriodIcons", 2, "view-calendar-day"},
        {"PeriodIcons", 3, "view-calendar-week"},
        {"PeriodIcons", 4, "view-calendar-month"},
        {"PeriodIcons", 5, "view-calendar-timeline"},
        {"PeriodIcons", 6, "view-calendar"},
        {"PeriodIcons", 7, "view-calendar-list"},
        {"PeriodIcons", 8, "view-calendar-agenda"},

        // The transactions tool bar: View, columns, the six groupings, Filters, Actions
        // and the three status filters.
        {"TransactionsToolBarIcons", 0, "view-list-details"},
        {"TransactionsToolBarIcons", 1, "object-columns"},
        {"TransactionsToolBarIcons", 2, "view-list-text"},
        {"TransactionsToolBarIcons", 3, "view-financial-category"},
        {"TransactionsToolBarIcons", 4, "user-group-properties"},
        {"TransactionsToolBarIcons", 5, "user-identity"},
        {"TransactionsToolBarIcons", 6, "view-split-left-right"},
        {"TransactionsToolBarIcons", 7, "view-filter"},
        {"TransactionsToolBarIcons", 8, "view-form-action"},
        {"TransactionsToolBarIcons", 9, "view-pim-tasks"},
        {"TransactionsToolBarIcons", 10, "chronometer"},
        {"TransactionsToolBarIcons", 11, "checkbox"},
        {"TransactionsToolBarIcons", 12, "view-financial-transfer-reconciled"},

        // The report tool bar: chart kinds, groupings, periods, the page's buttons.
        {"ReportToolBarIcons", 0, "office-chart-pie"},
        {"ReportToolBarIcons", 1, "office-chart-bar-stacked"},
        {"ReportToolBarIcons", 2, "office-chart-area-stacked"},
        {"ReportToolBarIcons", 3, "office-chart-line"},
        {"ReportToolBarIcons", 4, "office-chart-bar"},
        {"ReportToolBarIcons", 5, "office-chart-area"},
        {"ReportToolBarIcons", 6, "view-financial-list"},
        {"ReportToolBarIcons", 7, "view-financial-category"},
        {"ReportToolBarIcons", 8, "user-group-properties"},
        {"ReportToolBarIcons", 9, "user-identity"},
        {"ReportToolBarIcons", 10, "view-calendar-day"},
        {"ReportToolBarIcons", 11, "view-calendar-week"},
        {"ReportToolBarIcons", 12, "view-calendar-month"},
        {"ReportToolBarIcons", 13, "view-calendar-list"},
        {"ReportToolBarIcons", 14, "view-calendar"},
        {"ReportToolBarIcons", 15, "view-financial-account"},
        {"ReportToolBarIcons", 16, "view-statistics"},
        {"ReportToolBarIcons", 17, "office-report"},
        {"ReportToolBarIcons", 18, "view-pim-tasks"},
        {"ReportToolBarIcons", 19, "view-filter"},
        {"ReportToolBarIcons", 20, "view-list-details"},
        {"ReportToolBarIcons", 21, "edit-select-all"},
        {"ReportToolBarIcons", 22, "edit-select-none"},
        {"ReportToolBarIcons", 23, "go-up"},
        {"ReportToolBarIcons", 24, "zoom-in"},
        {"ReportToolBarIcons", 25, "zoom-out"},
        {"ReportToolBarIcons", 26, "draw-text"},
        {"ReportToolBarIcons", 27, "view-financial-list"},
        // The Reports page's legend menu: select all, clear all, level up.
        {"ReportLegendIcons", 0, "edit-select-all"},
        {"ReportLegendIcons", 1, "edit-select-none"},
        {"ReportLegendIcons", 2, "go-up"},
        // The chart frame's zoom menu.
        {"ChartZoomIcons", 0, "zoom-in"},
        {"ChartZoomIcons", 1, "zoom-out"},

        // The Transactions page's Accounts button.
        {"TransactionsPageIcons", 0, "view-financial-account"},
        // Attached files by kind: any file, picture, PDF, spreadsheet, document, archive.
        {"FileIcons", 1, "application-octet-stream"},
        {"FileIcons", 2, "image-x-generic"},
        {"FileIcons", 3, "application-pdf"},
        {"FileIcons", 4, "x-office-spreadsheet"},
        {"FileIcons", 5, "x-office-document"},
        {"FileIcons", 6, "application-x-archive"},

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

        // The accounts panel's balance card: the future line, the uncleared line.
        {"AccountHintIcons", 0, "view-calendar-day"},
        {"AccountHintIcons", 1, "chronometer"},
        // The account editors: add a group, the currencies window; the calculator
        // button of the initial balance (disabled, hot, normal, pressed).
        {"AccountEditorIcons", 0, "list-add"},
        {"AccountEditorIcons", 1, "view-currency-list"},
        {"CalcIcons", 0, "accessories-calculator"},
        {"CalcIcons", 1, "accessories-calculator"},
        {"CalcIcons", 2, "accessories-calculator"},
        {"CalcIcons", 3, "accessories-calculator"},
        // The accounts manager's buttons: add, account, edit, delete, close, edit and
        // delete disabled, group, the mark of a hidden account, down (disabled,
        // enabled), up (disabled, enabled).
        {"AccountsButtons", 0, "list-add"},
        {"AccountsButtons", 1, "view-financial-account"},
        {"AccountsButtons", 3, "document-edit"},
        {"AccountsButtons", 4, "edit-delete"},
        {"AccountsButtons", 5, "window-close"},
        {"AccountsButtons", 6, "document-edit"},
        {"AccountsButtons", 7, "edit-delete"},
        {"AccountsButtons", 8, "folder"},
        {"AccountsButtons", 9, "view-hidden"},
        {"AccountsButtons", 10, "go-down"},
        {"AccountsButtons", 11, "go-down"},
        {"AccountsButtons", 12, "go-up"},
        {"AccountsButtons", 13, "go-up"},
    };
    return table;
}

} // namespace vcl
