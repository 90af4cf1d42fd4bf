// CFamilyWindow: this program's member of the family of sibling
// applications.  Each member keeps one hidden top-level window titled
// "QorFamily"; the members find each other by that title and talk through
// the registered family messages (FamilyMessages.h), each sender putting
// its application identifier in wParam.  The window keeps the list of
// members known to be running and the armchair (full-screen backdrop)
// state of the family, and closes the application's main window when a
// member asks this application to end.
//
// Everything runs on the user-interface thread.  KillApp runs a nested
// message loop while it waits, so family messages (the closing member's
// dying notice among them) are handled during the wait.  Every send to a
// peer gives up after kFamilySendTimeoutMs or at once when the peer hangs;
// a failed send counts as no answer.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <vector>

#include "FamilyApps.h"
#include "RunningApps.h"
#include "Wnd.h"

namespace ttx::shell {

class CFamilyWindow : public ui::CWnd {
 public:
  // `mainWindow` gives the application's main window when a member asks
  // this application to close (null: nothing to close yet).
  explicit CFamilyWindow(std::function<HWND()> mainWindow) : m_mainWindow(std::move(mainWindow)) {}
  // The dying notice goes out while the derived part still exists.
  ~CFamilyWindow() override { Destroy(); }

  // Creates the window and joins the family as application `appId`: the
  // App Paths entry, the announcement (which fills the list of running
  // members and the armchair state from the first member that answers),
  // the closing of conflicting members.  false when the window cannot be
  // created; the program then runs without family messaging.
  bool Create(family::AppId appId);

  // Sends `message` with wParam = this application's identifier and
  // `lParam` to every top-level window titled "QorFamily" in any case,
  // this one included.  A broadcast that a handler starts during one of
  // the sends runs to its end and this one then carries on unchanged.
  void BroadcastToFamily(UINT message, LPARAM lParam);

  // askPeers false: whether `id` is in the list of running members.
  // askPeers true: whether another family window answers the liveness
  // probe with `id`.
  bool IsAppRunning(family::AppId id, bool askPeers);

  // Asks member `id` to close and waits up to kKillWaitMs, handling
  // messages, for its dying notice to take it off the list; then drops it
  // from the list unless another instance still answers.
  void KillApp(family::AppId id);
  // Closes each running member that conflicts with this application, in
  // the list's order, under the wait cursor.
  void KillConflictingApps();

  // The sending side of the armchair messages.  A mode other than 0 spreads
  // this window black over the desktop, topmost, and keeps the display on;
  // 0 takes it away again.  Returns the mode now in force.
  int32_t SetArmchairMode(int32_t mode);
  void SetArmchairApplication(family::AppId id);
  void SetNoQuitArmchairModeOnDeactivate(int32_t flag);

  static constexpr DWORD kKillWaitMs = 20000;

  family::AppId AppId() const { return m_appId; }
  const family::CRunningApps& RunningApps() const { return m_runningApps; }
  family::AppId ArmchairApplication() const { return m_armchairApplication; }
  int32_t ArmchairMode() const { return m_armchairMode; }
  int32_t Mode() const { return m_mode; }
  int32_t NoQuitArmchairModeOnDeactivate() const { return m_noQuitArmchairModeOnDeactivate; }
  bool Dying() const { return m_dying; }

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The dying notice to the other members.
  void OnDestroy() override;
  // Black: the armchair backdrop.
  void OnPaint() override;
  BOOL OnEraseBackground(HDC dc) override;

 private:
  // The answer of a family message, or nullopt to leave it to the system.
  std::optional<LRESULT> OnFamilyMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnAppDying(family::AppId id);
  void OnKillYourself(family::AppId target);

  // Drops `id` from the list (its first entry) unless another family
  // window still answers the liveness probe with it.
  void ForgetApp(family::AppId id);
  // The other family windows, titled "QorFamily" exactly, in Z order.
  std::vector<HWND> OtherFamilyWindows() const;
  void AnnounceStart();
  void AnnounceEnd();
  // One message through the queue; false when it was WM_QUIT (posted again).
  static bool PumpOneMessage();

  static BOOL CALLBACK BroadcastToWindow(HWND window, LPARAM self);

  std::function<HWND()> m_mainWindow;
  family::CRunningApps m_runningApps;
  family::AppId m_armchairApplication = family::kNoApp;
  int32_t m_armchairMode = 0;
  family::AppId m_appId = family::kNoApp;
  int32_t m_mode = 0;
  int32_t m_noQuitArmchairModeOnDeactivate = 0;
  bool m_dying = false;
  // The broadcast in progress, read for each window it reaches.
  UINT m_broadcastMessage = 0;
  LPARAM m_broadcastParam = 0;
};

// One family message to `window` with the protocol's time-out; its answer,
// nullopt when the send failed or timed out.
std::optional<LRESULT> SendFamilyMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace ttx::shell
