// Long steps of a handler: work that can take longer than a window may stay unanswered (a
// cipher over a long text, decoding a file, encoding and writing one) runs on a thread of
// its own while the handler waits for it at that very step. Meanwhile the windows paint
// and timers run, but they take no input: keys and the mouse are refused, as a modal box
// refuses them, and the window manager's close requests wait until the step is done. So a
// handler keeps its steps, their order and their results, an error of the work is raised
// at the step that failed, and no other handler starts in between, as if the handler had
// done the work itself. Where the work takes longer than half a second, a small progress
// box over the window says that it goes on.
//
// The work must not touch a widget; it gets what it needs as values (a QString shares its
// text, and a later change of the box's text makes a copy rather than changing it).
#pragma once

#include <QString>
#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace tainor {

class TextBox;

// How long the work may take before the progress box shows.
inline constexpr int kProgressDelayMs = 500;

// How far a work that can tell is: set from the work's thread, shown by the progress box
// as a bar that fills; work that never sets it shows a busy bar.
class StepProgress {
 public:
  // A fraction from 0 to 1.
  void Set(double done) { permille_ = static_cast<int>(std::clamp(done, 0.0, 1.0) * 1000); }
  // -1 until the work has set it.
  int Permille() const { return permille_; }

 private:
  std::atomic<int> permille_{-1};
};

// Runs the work on a thread of its own and returns when it has ended; an error it raised
// is raised here. `window` is the window the progress box belongs to, `what` its text.
void RunLongStep(QWidget* window, const QString& what,
                 const std::function<void(StepProgress&)>& work);
void RunLongStep(QWidget* window, const QString& what, const std::function<void()>& work);

// The same for work with a result; the work may take a StepProgress& to tell how far it is.
template <typename Work>
auto LongStep(QWidget* window, const QString& what, Work&& work) {
  constexpr bool kTells = std::is_invocable_v<Work&, StepProgress&>;
  const auto run = [&](StepProgress& progress) -> decltype(auto) {
    if constexpr (kTells) {
      return work(progress);
    } else {
      return work();
    }
  };
  using Result = std::invoke_result_t<decltype(run)&, StepProgress&>;
  if constexpr (std::is_void_v<Result>) {
    RunLongStep(window, what, [&](StepProgress& progress) { run(progress); });
  } else {
    std::optional<Result> result;
    RunLongStep(window, what, [&](StepProgress& progress) { result.emplace(run(progress)); });
    return std::move(*result);
  }
}

// A text box's pastes as long steps of its window: the text read and converted on a
// thread of its own while the window paints, the progress box with `what` after half a
// second.
void PasteAsLongSteps(TextBox* box, const QString& what);

// True while a long step runs (the handler waits for its work).
bool LongStepRunning();

}  // namespace tainor
