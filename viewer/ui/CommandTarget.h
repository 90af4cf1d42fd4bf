// ICommandTarget: one link of the viewer's command route (frame, page
// window, favourites manager, application), and CommandState, what a menu
// item, toolbar button or status pane shows for a command.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>

namespace ttx::ui {

struct CommandState {
  static CommandState Enable(bool on) { return {on, false, std::nullopt}; }
  static CommandState Check(bool on) { return {true, on, std::nullopt}; }
  static CommandState Show(std::wstring text) { return {true, false, std::move(text)}; }

  bool enabled = true;
  bool checked = false;
  // The text of a status pane; nullopt leaves menu items and buttons as the
  // resources give them.
  std::optional<std::wstring> text;
};

class ICommandTarget {
 public:
  // Runs command `id`.  MUST return false for a command the target does not
  // take, so that the router offers it to the next target.
  virtual bool HandleCommand(UINT id) = 0;

  // The state of command `id` when the target takes it (the same ids that
  // HandleCommand takes), else nullopt.  Called when a menu opens and at idle:
  // it MUST be cheap and change nothing.  A target computes every state it
  // owns in one function over one context of its facts.
  virtual std::optional<CommandState> QueryCommandState(UINT id) = 0;

 protected:
  ~ICommandTarget() = default;
};

}  // namespace ttx::ui
