// The fixture of the tests that drive the real viewer: lumiview.exe in this
// run's prefix, with the server and the surrogate host registered and a
// generated service (seed kSeed) as the dump file they play, as make run
// sets them up.  Each test starts its own viewer with the profile it sets;
// the viewer and, after it, its surrogate host end with the test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ComPtr.h"
#include "LinkCollection.h"
#include "PageAddress.h"
#include "PageFile.h"
#include "PageRecord.h"
#include "PixelImage.h"
#include "ServiceModel.h"
#include "ViewerDriver.h"
#include "lumiserver.h"

namespace ttxtest {

// Writes `file` as a page file at `path`.
testing::AssertionResult WritePageFileAt(const std::wstring& path, const ttx::PageFile& file);

class ViewerTest : public testing::Test {
 protected:
  static constexpr uint64_t kSeed = 3;
  static constexpr std::chrono::seconds kLimit{60};

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The whole screen as screenshot `name`: what was there when a step failed.
  static void SaveScreen(const std::string& name);

  // The service the dump file carries.
  static const ttx::gen::Service& Service();
  // The first page of `magazine` with `subPages` subpages in the service.
  static const ttx::gen::Page& PageWithSubPages(int magazine, size_t subPages);

  // Starts lumiview.exe (or the build of it at `program`) and waits for its
  // windows and page 100 on screen.
  void StartViewer(const std::wstring& program = LumiViewPath());
  // Starts lumiview.exe with `arguments` and waits for its windows only.
  void StartViewerWith(const std::wstring& arguments, const std::wstring& program = LumiViewPath());
  const ViewerWindows& Windows() const { return m_viewer->Windows(); }
  DWORD ViewerId() const { return m_viewer->Id(); }
  // Closes the viewer; true when it ended.
  bool CloseViewer();

  std::wstring Pane(int pane) const { return StatusPaneText(Windows().statusBar, pane); }
  // Waits until pane `pane` shows `text`.
  testing::AssertionResult WaitForPane(int pane, const std::wstring& text) const;
  // "Page 123" as the page pane shows magazine 1, page 0x23.
  static std::wstring PagePaneText(int magazine, int page);
  // Sends WM_TT_GOTOPAGE for the page to the frame until the viewer shows
  // it (not as missing), and waits until the page pane names it.
  void GoTo(int magazine, int page, uint32_t packedSelection = 0);

  // Posts WM_COMMAND `command` to the frame, as a menu item does, and waits
  // until the viewer has run it.
  void Command(UINT command) const;
  // Posts the characters to the page window, as typing them does, and
  // waits until the viewer has taken them.
  void Type(const std::wstring& characters) const;
  // The toolbar button of `command` is enabled.
  bool ButtonEnabled(UINT command) const;
  // The frame covers the screen without its caption.
  bool FullScreen() const;
  // Waits until the viewer has handled what was posted or sent to it so far.
  void Settle() const;
  // Brings the viewer to the foreground and types virtual key `key` (with
  // `modifier`, such as VK_CONTROL or VK_SHIFT, held when given) through
  // the system's input, as a person does.
  void PressKey(WORD key, WORD modifier = 0) const;
  // Opens the drop-down menu of toolbar button `command` (at its arrow, or
  // anywhere on a button that is all arrow) and chooses item `item` with
  // the keyboard, saving the open menu as screenshot `screenshot` when
  // given.  The mouse pointer is moved out of the menu's way first.
  void ChooseFromDropDown(UINT command, int item, const char* screenshot = nullptr) const;
  // Opens the page window's context menu at `client` (as the right button
  // does), saves it as screenshot `screenshot` and chooses its last item
  // with the keyboard.
  void ChooseLastContextMenuItem(POINT client, const char* screenshot) const;
  // The viewer's open pop-up menu once it is drawn, so that keys posted to
  // it meet a menu ready for them; null (with a failure) when none opens.
  HWND WaitForPopupMenu() const;

  // The page window's image size: its client area less the margins.
  SIZE PageImageSize() const;

  // A client of the viewer's server (the surrogate host's): the page record
  // as the server has it now; empty when the server does not have it.
  std::optional<ttx::PageRecord> FetchPage(int magazine, int page, uint8_t subPage = 0);
  void WaitUntilReceived(int magazine, int page);
  // What the renderer makes of `record` at the page window's image size:
  // its links (with the detectors of a viewer without telephony unless
  // given), and its picture in `fontName`.
  std::unique_ptr<ttx::CLinkCollection> RenderedLinks(
      const ttx::PageRecord& record, std::vector<ttx::LinkFactory> detectors = ttx::DetectorList(false)) const;
  PixelImage RenderedPicture(const ttx::PageRecord& record, const std::wstring& fontName) const;
  // How many pixels of rows 1-24 of the page area differ from the
  // renderer's picture of `record` (the header row carries the running
  // clock and the page-number field); -1 when a picture cannot be had.
  int PixelsDifferingFrom(const ttx::PageRecord& record, const std::wstring& fontName) const;

 private:
  std::unique_ptr<CViewerProcess> m_viewer;
  ComPtr<ITeletextServer> m_server;
};

}  // namespace ttxtest
