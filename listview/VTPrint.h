#pragma once
// Printing of the lists on the process-wide printer (vcl::Printer()), much as they look
// on screen: a band of column captions, the rows in tree order with their backgrounds,
// indented by level, page breaks that close the page with a footer and repeat the
// captions, and a footer on every page. The print job belongs to the caller:
//
//   if (!dialog.Execute()) return;
//   printer->SetTitle(title); printer->BeginDoc();
//   printer->Canvas().Font(): the view's font name, 8 points, regular, black;
//   m = printer->Canvas().TextHeight(u"T"); y = m;
//   VTPrintHeaderRow(y, m, columns); VTPrintRows(tree, nullptr, m, 0, y, columns);
//   VTPrintPageFooter(m); printer->EndDoc();
//
// All distances derive from the margin m in printer units; fractions are truncated.
// A column list is a vector of Settings::TColumn of which the width (printer units),
// the caption and the right-aligned flag are used (VTMakePrintColumns builds it).
#include "listview/VTUtils.h"
#include "services/SettingsStorage.h"

#include <functional>
#include <string>
#include <vector>

namespace VTUtils {

// The footer's maker address.
inline const std::u16string kPrintFooterSite = u"www.kelbofinance.com";

void VTPrintTitle(int& y, int m);
void VTPrintHeaderRow(int& y, int m, const std::vector<Settings::TColumn>& columns);
void VTPrintRows(vt::TBaseVirtualTree& tree, vt::PVirtualNode parent, int m, int indent, int& y,
                 const std::vector<Settings::TColumn>& columns);
void VTPrintRow(const VTRow& row, vcl::TCanvas& canvas, int pageWidth, int m, int indent, int& y,
                const std::vector<Settings::TColumn>& columns);
void VTPrintCell(const VTColumn& cell, vcl::TCanvas& canvas, int left, int top, int right, int bottom, int m,
                 bool greyed);
void VTPrintProgressCell(vcl::TCanvas& canvas, int left, int top, int right, int bottom, int pad, double value,
                         bool overLimit);
void VTPrintRowAsLines(const VTRow& row, int& y, int m, const std::vector<Settings::TColumn>& columns);
void VTPrintPageFooter(int m);

// One print job of a page or window after its print dialog was confirmed: the job's
// title, the printer font (the font name, 8 points, regular, black), the line height
// of "T" as margin, the start one line down, the title line when asked for, the body
// (which prints from y with the margin), the page footer. False when the printer
// refused to start the document.
bool VTPrintDocument(const std::u16string& title, const std::u16string& fontName, bool titleLine,
                     const std::function<void(int& y, int m)>& body);

} // namespace VTUtils
