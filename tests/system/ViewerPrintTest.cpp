// Printing through the real viewer on a printer of Wine's PostScript driver
// whose port is a file in the build tree: Ghostscript turns every printed
// job into PNG files (build/win/screenshots/print-*.png), and the pictures
// found on the sheets are compared with the places the print layout gives
// them on this printer's page.  Also the print dialog itself: its enabling
// rules, its printer list and its range check.
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "HostProcess.h"
#include "PixelImage.h"
#include "PrintLayout.h"
#include "Screenshot.h"
#include "TextConversion.h"
#include "ViewerIds.h"
#include "ViewerTestFixture.h"

namespace ttxtest {
namespace {

constexpr wchar_t kPrinterName[] = L"Test File Printer";      // the default printer
constexpr wchar_t kOtherPrinterName[] = L"Another File Printer";  // listed before it
constexpr wchar_t kDriverName[] = L"Wine PostScript Driver";
constexpr wchar_t kPpdName[] = L"ttxtest.ppd";
constexpr int kPrinterDpi = 300;
constexpr int kSheetDpi = 100;  // of the PNG files
constexpr int kTolerance = 2;   // PNG pixels lost to rounding between the two

// An A4 PostScript printer at 300 dpi that cannot reach a quarter inch
// (18 points) along every edge.
constexpr char kPpd[] = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TTXTEST.PPD"
*Manufacturer: "Test"
*Product: "(Test file printer)"
*ModelName: "Test file printer"
*ShortNickName: "Test file printer"
*NickName: "Test file printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*TTRasterizer: Type42
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*OpenUI *Resolution/Output Resolution: PickOne
*OrderDependency: 20 AnySetup *Resolution
*DefaultResolution: 300dpi
*Resolution 300dpi/300 DPI: "<</HWResolution[300 300]>>setpagedevice"
*CloseUI: *Resolution
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
)ppd";

// The build tree as Wine sees it (Z:), and the same place for Linux
// programs.
std::wstring BuildFolder() {
  const char* folder = std::getenv("TTX_TEST_BIN_DIR");
  return ttx::Widen(folder ? folder : "");
}

std::string UnixPath(const std::wstring& path) {
  std::string unix = ttx::Narrow(path.substr(2), CP_UTF8);  // Z: is the Unix root
  std::replace(unix.begin(), unix.end(), '\\', '/');
  return unix;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string FileText(const std::wstring& path) {
  std::string text;
  if (std::FILE* file = _wfopen(path.c_str(), L"rb")) {
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
    std::fclose(file);
  }
  return text;
}

// Puts printer `name` of the test driver into this run's prefix, its jobs
// going to `portFile`.
testing::AssertionResult InstallFilePrinter(const wchar_t* name, const std::wstring& portFile) {
  wchar_t directory[MAX_PATH] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(directory), sizeof directory, &needed))
    return testing::AssertionFailure() << "no printer driver directory, error " << GetLastError();
  // The driver finds its PPD beside it, in the driver directory.
  const std::wstring ppd = std::wstring(directory) + L"\\" + kPpdName;
  std::FILE* file = _wfopen(ppd.c_str(), L"wb");
  if (!file) return testing::AssertionFailure() << "cannot write " << testing::PrintToString(ppd);
  const bool written = std::fwrite(kPpd, 1, sizeof kPpd - 1, file) == sizeof kPpd - 1;
  if (std::fclose(file) != 0 || !written) return testing::AssertionFailure() << "cannot write the PPD";
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = const_cast<wchar_t*>(kDriverName);
  driver.pDriverPath = const_cast<wchar_t*>(L"wineps.drv");
  driver.pDataFile = const_cast<wchar_t*>(kPpdName);
  driver.pConfigFile = const_cast<wchar_t*>(L"wineps.drv");
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<BYTE*>(&driver)))
    return testing::AssertionFailure() << "AddPrinterDriver: error " << GetLastError();
  PRINTER_INFO_2W printer{};
  printer.pPrinterName = const_cast<wchar_t*>(name);
  printer.pPortName = const_cast<wchar_t*>(portFile.c_str());
  printer.pDriverName = const_cast<wchar_t*>(kDriverName);
  printer.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
  printer.pDatatype = const_cast<wchar_t*>(L"RAW");
  printer.Attributes = PRINTER_ATTRIBUTE_LOCAL;
  const HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
  if (added)
    ClosePrinter(added);
  else if (GetLastError() != ERROR_PRINTER_ALREADY_EXISTS)
    return testing::AssertionFailure() << "AddPrinter: error " << GetLastError();
  return testing::AssertionSuccess();
}

void RemoveFilePrinter(const wchar_t* name) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<wchar_t*>(name), &printer, nullptr)) return;
  DeletePrinter(printer);
  ClosePrinter(printer);
}

// The test printer's page as the viewer's device context reports it.
ttx::PrinterMetrics TestPrinterMetrics() {
  const HDC dc = CreateDCW(kDriverName, kPrinterName, nullptr, nullptr);
  if (!dc) return {};
  const ttx::PrinterMetrics metrics{GetDeviceCaps(dc, LOGPIXELSX),      GetDeviceCaps(dc, LOGPIXELSY),
                                    GetDeviceCaps(dc, HORZRES),         GetDeviceCaps(dc, VERTRES),
                                    GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY)};
  DeleteDC(dc);
  return metrics;
}

// A picture's place on a PNG of the sheet: printer pixels start at the
// physical offset from the paper's corner.
ttx::PixelRect OnSheet(const ttx::PixelRect& picture, const ttx::PrinterMetrics& printer) {
  const auto scale = [](int32_t v) { return v * kSheetDpi / kPrinterDpi; };
  return {scale(picture.left + printer.offsetX), scale(picture.top + printer.offsetY),
          scale(picture.right + printer.offsetX), scale(picture.bottom + printer.offsetY)};
}

bool Inked(COLORREF pixel) { return GetRValue(pixel) < 0xF0 || GetGValue(pixel) < 0xF0 || GetBValue(pixel) < 0xF0; }

// Where the ink of a sheet is: the runs of columns (or rows) with an inked pixel.
std::vector<std::pair<int, int>> InkRuns(const PixelImage& sheet, bool columns) {
  const int length = columns ? sheet.width : sheet.height;
  const int across = columns ? sheet.height : sheet.width;
  std::vector<std::pair<int, int>> runs;
  for (int i = 0; i < length; ++i) {
    bool inked = false;
    for (int j = 0; j < across && !inked; ++j) inked = Inked(columns ? sheet.At(i, j) : sheet.At(j, i));
    if (!inked) continue;
    if (!runs.empty() && runs.back().second == i)
      runs.back().second = i + 1;
    else
      runs.push_back({i, i + 1});
  }
  return runs;
}

int InkedPixels(const PixelImage& sheet, const ttx::PixelRect& area) {
  int count = 0;
  for (int y = std::max(area.top, 0); y < std::min(area.bottom, sheet.height); ++y)
    for (int x = std::max(area.left, 0); x < std::min(area.right, sheet.width); ++x) count += Inked(sheet.At(x, y));
  return count;
}

bool Near(int a, int b) { return std::abs(a - b) <= kTolerance; }

// The distinct spans of `pictures` across (columns) or down.
std::vector<std::pair<int, int>> Spans(const std::vector<ttx::PixelRect>& pictures, bool columns) {
  std::vector<std::pair<int, int>> spans;
  for (const ttx::PixelRect& p : pictures) {
    const std::pair<int, int> span = columns ? std::pair{p.left, p.right} : std::pair{p.top, p.bottom};
    if (std::find(spans.begin(), spans.end(), span) == spans.end()) spans.push_back(span);
  }
  std::sort(spans.begin(), spans.end());
  return spans;
}

// The sheet holds colour pictures exactly at `expected` (sheet pixels): its
// ink runs across and down are the pictures' spans, every picture is
// mostly ink, and every other cell of the grid they make is white.
testing::AssertionResult PicturesAt(const PixelImage& sheet, const std::vector<ttx::PixelRect>& expected) {
  for (const bool columns : {true, false}) {
    const std::vector<std::pair<int, int>> runs = InkRuns(sheet, columns);
    const std::vector<std::pair<int, int>> spans = Spans(expected, columns);
    bool same = runs.size() == spans.size();
    for (size_t i = 0; same && i < runs.size(); ++i)
      same = Near(runs[i].first, spans[i].first) && Near(runs[i].second, spans[i].second);
    if (!same) {
      testing::AssertionResult failure = testing::AssertionFailure();
      failure << (columns ? "columns" : "rows") << " of ink:";
      for (const auto& run : runs) failure << " " << run.first << "-" << run.second;
      failure << "; pictures:";
      for (const auto& span : spans) failure << " " << span.first << "-" << span.second;
      return failure;
    }
  }
  for (const auto& across : Spans(expected, true)) {
    for (const auto& down : Spans(expected, false)) {
      const ttx::PixelRect cell{across.first, down.first, across.second, down.second};
      const bool placed = std::find(expected.begin(), expected.end(), cell) != expected.end();
      const int ink = InkedPixels(sheet, cell);
      if (placed ? ink * 2 < cell.Width() * cell.Height() : ink != 0)
        return testing::AssertionFailure() << "the cell at " << cell.left << "," << cell.top << " has " << ink
                                           << " inked pixels" << (placed ? ": no picture" : ": a stray picture");
    }
  }
  return testing::AssertionSuccess();
}

struct PrintRequest {
  const char* name;  // of the PNG files
  bool allSubPages;
  bool fit;
  int rows;
  int columns;
  bool colour;
};

class ViewerPrintTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    m_folder = BuildFolder() + L"\\print-test";
    CreateDirectoryW(m_folder.c_str(), nullptr);
    m_portFile = m_folder + L"\\printed.ps";
    DeleteFileW(m_portFile.c_str());
    ASSERT_TRUE(InstallFilePrinter(kOtherPrinterName, m_folder + L"\\other.ps"));
    ASSERT_TRUE(InstallFilePrinter(kPrinterName, m_portFile));
    ASSERT_TRUE(SetDefaultPrinterW(kPrinterName));
    m_printer = TestPrinterMetrics();
    ASSERT_EQ(m_printer.pixelsPerInchX, kPrinterDpi) << "the test printer gives no device context";
  }

  void TearDown() override {
    RemoveFilePrinter(kPrinterName);
    RemoveFilePrinter(kOtherPrinterName);
    ViewerTest::TearDown();
  }

  // A page of the service with five subpages, shown once the server has
  // all five.
  void ShowPageWithFiveSubPages() {
    const ttx::gen::Page* found = nullptr;
    for (const ttx::gen::Page& page : Service().pages)
      if (!found && page.kind == ttx::gen::PageKind::Normal && page.subpages.size() == 5) found = &page;
    ASSERT_NE(found, nullptr) << "the service has no page with five subpages";
    SetViewerSetting(L"AutoSubPages", 0);
    StartViewer();
    for (uint8_t i = 0; i < 5; ++i)
      ASSERT_TRUE(WaitFor([&] { return FetchPage(found->magazine, found->page, i).has_value(); }, kLimit))
          << "subpage " << int{i} << " never arrived";
    GoTo(found->magazine, found->page);
    ASSERT_TRUE(WaitForPane(kSubPagePane, L"1/5"));
  }

  HWND OpenPrintDialog() const {
    PostMessageW(Windows().frame, WM_COMMAND, CmdPrint, 0);
    HWND dialog = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (dialog = FindProcessWindow(ViewerId(), L"#32770")) != nullptr; }, kLimit))
        << "no print dialog";
    if (dialog) {
      EXPECT_EQ(WindowText(dialog), L"Print");
    }
    return dialog;
  }

  static void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
  // Clicks button `id` of a dialog whose answer opens a modal window.
  static void PostClick(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
  }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

  // Prints through the dialog as a person does and returns the printed
  // sheets; the PNG files stay as print-NAME-1.png and on.
  std::vector<PixelImage> Print(const PrintRequest& request) { return PrintWith(OpenPrintDialog(), request); }

  // The same in the print dialog `dialog`, already open.
  std::vector<PixelImage> PrintWith(HWND dialog, const PrintRequest& request) {
    DeleteFileW(m_portFile.c_str());
    if (!dialog) return {};
    Click(dialog, request.allSubPages ? IDC_PRINT_ALL_SUBPAGES : IDC_PRINT_THIS_SUBPAGE);
    if (request.allSubPages && Checked(dialog, IDC_PRINT_FIT) != request.fit) Click(dialog, IDC_PRINT_FIT);
    SetDlgItemInt(dialog, IDC_PRINT_ROWS, static_cast<UINT>(request.rows), FALSE);
    SetDlgItemInt(dialog, IDC_PRINT_COLUMNS, static_cast<UINT>(request.columns), FALSE);
    Click(dialog, request.colour ? IDC_PRINT_COLOUR : IDC_PRINT_MONOCHROME);
    PostClick(dialog, IDOK);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, kLimit)) << "the print dialog stayed open";
    EXPECT_TRUE(WaitFor([&] { return FileText(m_portFile).find("%%EOF") != std::string::npos; }, kLimit))
        << "no complete PostScript job in " << testing::PrintToString(m_portFile);
    return ConvertToSheets(request.name);
  }

  // Ghostscript, a Linux program that Wine starts, turns the job into one
  // PNG file per sheet and then writes a marker file: Wine gives no handle
  // to wait on for a Linux process.
  std::vector<PixelImage> ConvertToSheets(const std::string& name) const {
    const std::wstring pattern = ScreenshotPath("print-" + name + "-%d");
    for (int sheet = 1; sheet <= 9; ++sheet) {
      wchar_t file[MAX_PATH];
      swprintf(file, MAX_PATH, pattern.c_str(), sheet);
      DeleteFileW(file);
    }
    const std::wstring marker = m_folder + L"\\converted";
    DeleteFileW(marker.c_str());
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r" + std::to_string(kSheetDpi) +
                                " \"-sOutputFile=" + UnixPath(pattern) + "\" \"--permit-file-write=" +
                                UnixPath(m_folder) + "/\" \"" + UnixPath(m_portFile) + "\" -c \"(" +
                                UnixPath(marker) + ") (w) file closefile\"";
    std::wstring commandLine = ttx::Widen(command);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\usr\\bin\\gs", commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
      ADD_FAILURE() << "Ghostscript (/usr/bin/gs) cannot be started, error " << GetLastError();
      return {};
    }
    EXPECT_TRUE(WaitFor([&] { return FileExists(marker); }, kLimit)) << "Ghostscript did not finish";
    std::vector<PixelImage> sheets;
    for (int sheet = 1;; ++sheet) {
      wchar_t file[MAX_PATH];
      swprintf(file, MAX_PATH, pattern.c_str(), sheet);
      if (!FileExists(file)) break;
      sheets.push_back(ReadPngPixels(file));
    }
    return sheets;
  }

  // The picture places of `cells` of `grid` on a sheet PNG.
  std::vector<ttx::PixelRect> Places(ttx::SheetGrid grid, int first, int count) const {
    std::vector<ttx::PixelRect> places;
    for (int k = first; k < first + count; ++k) places.push_back(OnSheet(ttx::PictureRect(m_printer, grid, k), m_printer));
    return places;
  }

  static constexpr int kSubPagePane = 2;
  std::wstring m_folder;
  std::wstring m_portFile;
  ttx::PrinterMetrics m_printer;
};

TEST_F(ViewerPrintTest, OneSubPageFillsTheUsableWidthAtFourToThree) {
  ASSERT_NO_FATAL_FAILURE(ShowPageWithFiveSubPages());
  const std::vector<PixelImage> sheets = Print({"this-subpage", false, true, 1, 1, true});
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_FALSE(sheets[0].Empty());
  const std::vector<ttx::PixelRect> places = Places({1, 1}, 0, 1);
  EXPECT_TRUE(PicturesAt(sheets[0], places));
  const ttx::PixelRect usable = OnSheet(ttx::UsableArea(m_printer), m_printer);
  EXPECT_LE(std::abs((places[0].left - usable.left) - (usable.right - places[0].right)), kTolerance)
      << "centred across";
  EXPECT_LE(std::abs(places[0].Width() * 3 - places[0].Height() * 4), 4 * kTolerance) << "4:3";
}

TEST_F(ViewerPrintTest, FiveSubPagesFitOnOneSheetInTheAutomaticGrid) {
  ASSERT_NO_FATAL_FAILURE(ShowPageWithFiveSubPages());
  const std::vector<PixelImage> sheets = Print({"fit-five", true, true, 1, 1, true});
  ASSERT_EQ(sheets.size(), 1u);
  const ttx::SheetGrid grid = ttx::AutomaticGrid(5, m_printer);
  EXPECT_EQ(grid, (ttx::SheetGrid{3, 2})) << "a portrait sheet: three rows of two";
  EXPECT_TRUE(PicturesAt(sheets[0], Places(grid, 0, 5)));
}

TEST_F(ViewerPrintTest, TwoByTwoPrintsFiveSubPagesOnTwoSheets) {
  ASSERT_NO_FATAL_FAILURE(ShowPageWithFiveSubPages());
  const std::vector<PixelImage> sheets = Print({"two-by-two", true, false, 2, 2, true});
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_TRUE(PicturesAt(sheets[0], Places({2, 2}, 0, 4)));
  EXPECT_TRUE(PicturesAt(sheets[1], Places({2, 2}, 0, 1))) << "the fifth alone, top left";
}

TEST_F(ViewerPrintTest, MonochromePrintsBlackOnWhiteInsideThePicture) {
  ASSERT_NO_FATAL_FAILURE(ShowPageWithFiveSubPages());
  const std::vector<PixelImage> sheets = Print({"monochrome", false, true, 1, 1, false});
  ASSERT_EQ(sheets.size(), 1u);
  const PixelImage& sheet = sheets[0];
  ttx::PixelRect place = Places({1, 1}, 0, 1)[0];
  const int inside = InkedPixels(sheet, place);
  EXPECT_GT(inside, 1000) << "the page's text";
  EXPECT_LT(inside * 2, place.Width() * place.Height()) << "white background";
  place = {place.left - kTolerance, place.top - kTolerance, place.right + kTolerance, place.bottom + kTolerance};
  EXPECT_EQ(InkedPixels(sheet, {0, 0, sheet.width, sheet.height}), InkedPixels(sheet, place)) << "ink outside";
  int coloured = 0;
  for (COLORREF pixel : sheet.pixels)
    coloured += GetRValue(pixel) != GetGValue(pixel) || GetGValue(pixel) != GetBValue(pixel);
  EXPECT_EQ(coloured, 0);
}

TEST_F(ViewerPrintTest, TheDialogEnablesRowsAndColumnsOnlyForAllSubPagesNotFitted) {
  ASSERT_NO_FATAL_FAILURE(ShowPageWithFiveSubPages());
  const HWND dialog = OpenPrintDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(Checked(dialog, IDC_PRINT_THIS_SUBPAGE));
  EXPECT_TRUE(Checked(dialog, IDC_PRINT_MONOCHROME));
  EXPECT_TRUE(Checked(dialog, IDC_PRINT_FIT));
  EXPECT_EQ(GetDlgItemInt(dialog, IDC_PRINT_ROWS, nullptr, FALSE), 1u);
  EXPECT_EQ(GetDlgItemInt(dialog, IDC_PRINT_COLUMNS, nullptr, FALSE), 1u);
  const HWND printers = GetDlgItem(dialog, IDC_PRINT_PRINTER);
  EXPECT_EQ(SendMessageW(printers, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(printers, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(kOtherPrinterName)),
            0)
      << "the other printer comes first, so that choosing the first entry is not choosing the default";
  wchar_t chosen[64] = {};
  SendMessageW(printers, WM_GETTEXT, std::size(chosen), reinterpret_cast<LPARAM>(chosen));
  EXPECT_STREQ(chosen, kPrinterName) << "the default printer is chosen";
  EXPECT_EQ(SaveWindowScreenshot(dialog, "print-dialog"), S_OK);

  struct Step {
    int click;
    bool fit, rows;  // enabled afterwards
  };
  const Step steps[] = {
      {0, false, false},                       // as it opens: this sub page
      {IDC_PRINT_ALL_SUBPAGES, true, false},   // fitted on one page
      {IDC_PRINT_FIT, true, true},             // not fitted
      {IDC_PRINT_THIS_SUBPAGE, false, false},
      {IDC_PRINT_ALL_SUBPAGES, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.click);
    if (step.click) Click(dialog, step.click);
    EXPECT_EQ(Enabled(dialog, IDC_PRINT_FIT), step.fit);
    EXPECT_EQ(Enabled(dialog, IDC_PRINT_ROWS), step.rows);
    EXPECT_EQ(Enabled(dialog, IDC_PRINT_COLUMNS), step.rows);
  }

  // Rows of 0 or 100 are refused with the range message; the dialog stays.
  for (const wchar_t* rows : {L"0", L"100"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(rows)));
    SetDlgItemTextW(dialog, IDC_PRINT_ROWS, rows);
    PostClick(dialog, IDOK);
    HWND message = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
          const HWND found = FindProcessWindow(ViewerId(), L"#32770");
          return found && found != dialog && (message = found) != nullptr;
        },
        kLimit))
        << "no range message";
    EXPECT_NE(DialogText(message).find(L"between 1 and 99"), std::wstring::npos)
        << testing::PrintToString(DialogText(message));
    EXPECT_TRUE(IsWindow(dialog));
    PostMessageW(message, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(message); }, kLimit));
  }
  PostClick(dialog, IDCANCEL);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, kLimit));
  EXPECT_FALSE(FileExists(m_portFile)) << "cancelled, yet printed";
}

BOOL CALLBACK FindControl(HWND child, LPARAM search) {
  auto& [id, found] = *reinterpret_cast<std::pair<int, HWND>*>(search);
  if (GetDlgCtrlID(child) != id) return TRUE;
  found = child;
  return FALSE;
}

// Control `id` anywhere below `window` (a property sheet's page is a
// dialog of its own inside the sheet).
HWND Descendant(HWND window, int id) {
  std::pair<int, HWND> search{id, nullptr};
  EnumChildWindows(window, FindControl, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

TEST_F(ViewerPrintTest, TheDriversPropertiesApplyToTheNextPrint) {
  constexpr int kLandscape = 102;  // in the property sheet of Wine's PostScript driver
  ASSERT_NO_FATAL_FAILURE(ShowPageWithFiveSubPages());
  const HWND dialog = OpenPrintDialog();
  ASSERT_NE(dialog, nullptr);
  PostClick(dialog, IDC_PRINT_PROPERTIES);
  HWND sheet = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        const HWND found = FindProcessWindow(ViewerId(), L"#32770");
        return found && found != dialog && Descendant(found, kLandscape) && (sheet = found) != nullptr;
      },
      kLimit))
      << "no document properties of the driver";
  SendMessageW(Descendant(sheet, kLandscape), BM_CLICK, 0, 0);
  EXPECT_EQ(SaveWindowScreenshot(sheet, "print-properties"), S_OK);
  PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(sheet); }, kLimit)) << "the properties stayed open";

  const std::vector<PixelImage> sheets = PrintWith(dialog, {"landscape", false, true, 1, 1, true});
  ASSERT_EQ(sheets.size(), 1u);
  // PostScript prints a landscape page turned a quarter left on the paper.
  const PixelImage& paper = sheets[0];
  PixelImage landscape{paper.height, paper.width, {}};
  for (int y = 0; y < landscape.height; ++y)
    for (int x = 0; x < landscape.width; ++x) landscape.pixels.push_back(paper.At(y, paper.height - 1 - x));
  // The edge the printer cannot reach is the same all round.
  m_printer = {kPrinterDpi, kPrinterDpi, m_printer.height, m_printer.width, m_printer.offsetY, m_printer.offsetX};
  EXPECT_TRUE(PicturesAt(landscape, Places({1, 1}, 0, 1)));
}

}  // namespace
}  // namespace ttxtest
