/*
 * Gives compile-time numbers for calls that pick an automation member by id instead of by name, so
 * the compiler cannot notice a wrong value; it would reach another member or fail when the call
 * runs.
 */
#pragma once
// The members of the spreadsheet program that the workbook writer calls, by their fixed dispatch ids.
#include "platform/com/ComTypes.h"

namespace Sheetio::dispid {

using platform::com::DispId;

constexpr DispId kVisible = 558;
constexpr DispId kDisplayAlerts = 343;
constexpr DispId kWorkbooks = 572;
// ExcelAutomationTest passes this id, and those for workbooks, name, delete and save, to
// SpreadsheetProgram::FailCalls to break single calls.
constexpr DispId kAdd = 181;
constexpr DispId kSheets = 485;
constexpr DispId kWorksheets = 494;
constexpr DispId kName = 110;
constexpr DispId kCount = 118;
constexpr DispId kItem = 170;
constexpr DispId kDelete = 117;
constexpr DispId kSaveAs = 1925;
constexpr DispId kClose = 277;
constexpr DispId kQuit = 302;
constexpr DispId kRange = 197;
constexpr DispId kOffset = 254;
constexpr DispId kValue2 = 1388;
constexpr DispId kUsedRange = 412;
constexpr DispId kRows = 258;
constexpr DispId kColumns = 241;
constexpr DispId kRowHeight = 272;
constexpr DispId kColumnWidth = 242;
constexpr DispId kHorizontalAlignment = 136;
constexpr DispId kVerticalAlignment = 137;
constexpr DispId kNumberFormat = 193;
constexpr DispId kHyperlinks = 1393;
constexpr DispId kShapes = 1377;
constexpr DispId kLeft = 127;
constexpr DispId kTop = 126;
constexpr DispId kAddOLEObject = 1739;

}  // namespace Sheetio::dispid
