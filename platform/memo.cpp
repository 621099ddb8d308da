#include "platform/memo.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "platform/errorbox.h"

namespace tainor {

namespace {

const QString kStateName = QStringLiteral("tainor_memo_state");

// Kept beside a box: its text as the program sees it and the raw document text that
// stands for it, so that format-only changes and the same text set again are no change.
class MemoState : public QObject {
 public:
  explicit MemoState(QPlainTextEdit* memo) : QObject(memo) { setObjectName(kStateName); }
  QString text;
  QString raw;
  bool setting = false;
  std::function<void()> onChange;
};

QString FromRaw(QString raw) {
  return raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
}

MemoState* FindState(const QPlainTextEdit* memo) {
  return static_cast<MemoState*>(memo->findChild<QObject*>(kStateName, Qt::FindDirectChildrenOnly));
}

MemoState* StateOf(QPlainTextEdit* memo) {
  if (MemoState* state = FindState(memo)) return state;
  auto* state = new MemoState(memo);
  state->raw = memo->document()->toRawText();
  state->text = FromRaw(state->raw);
  // textChanged also fires for the same text and for mere format changes.
  QObject::connect(memo, &QPlainTextEdit::textChanged, state, [memo, state] {
    if (state->setting) return;
    QString raw = memo->document()->toRawText();
    if (raw == state->raw) return;
    state->raw = std::move(raw);
    state->text = FromRaw(state->raw);
    if (state->onChange) state->onChange();
  });
  return state;
}

}  // namespace

QString MemoText(const QPlainTextEdit* memo) {
  const QString raw = memo->document()->toRawText();
  if (const MemoState* state = FindState(memo); state && state->raw == raw) return state->text;
  return FromRaw(raw);
}

void SetMemoText(QPlainTextEdit* memo, const QString& crlfText) {
  MemoState* state = StateOf(memo);
  if (crlfText == state->text) return;
  state->setting = true;
  memo->setPlainText(crlfText);
  state->setting = false;
  state->text = crlfText;
  state->raw = memo->document()->toRawText();
  if (state->onChange) state->onChange();
  RethrowNestedError();
}

void OnTextChange(QPlainTextEdit* memo, std::function<void()> handler) {
  StateOf(memo)->onChange = [handler = std::move(handler)] { RunHandler(handler); };
}

}  // namespace tainor
