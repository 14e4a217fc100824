// The numeric edit's key handlers: Qt's key events, translated to the
// control's key codes (KeyTranslation.h), go to HandleKeyDown and
// HandleKeyPress, which ask the key rules (KeyRules.h) what a key does and
// apply it to the widget.
#include <QKeyEvent>

#include "numeric_edit/KeyRules.h"
#include "numeric_edit/KeyTranslation.h"
#include "numeric_edit/OrvCustomNumericEdit.h"
#include "platform/Beep.h"
#include "platform/ErrorBoundary.h"

namespace tessik {

// ---- Qt's key events -------------------------------------------------------

void TOrvCustomNumericEdit::keyPressEvent(QKeyEvent* e) {
    RunHandler([&] { DispatchKey(e); });
}

// Only caret movement reaches QLineEdit's own key handling, so the base never
// edits the text from the keyboard by itself. Delete goes to HandleKeyDown
// alone (whatever the modifiers, so Shift+Delete never cuts); a key that
// types a character goes to HandleKeyDown with its virtual-key code, when it
// has one, and then to HandleKeyPress, as a Windows edit sees WM_KEYDOWN then
// WM_CHAR.
void TOrvCustomNumericEdit::DispatchKey(QKeyEvent* e) {
    const int k = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();

    if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
        e->ignore();  // the focus chain's business
        return;
    }
    e->accept();

    uint16_t vk = VirtualKeyOf(*e);
    if (k == Qt::Key_Delete) {
        HandleKeyDown(vk, mods);
        return;
    }
    if (IsCaretKey(k)) {
        HandleKeyDown(vk, mods);
        // A host that clears the key in OnKeyDown keeps the caret where it is.
        if (vk != 0) QLineEdit::keyPressEvent(e);
        return;
    }

    const QString chars = CharactersOf(*e);
    if (vk != 0) HandleKeyDown(vk, mods);
    if (chars.isEmpty()) {
        // Nothing for the edit (F-keys, Alt+key, Shift+Insert): the parent may want it.
        e->ignore();
        return;
    }

    for (const QChar qc : chars) {
        char16_t ch = qc.unicode();
        HandleKeyPress(ch);
        if (ch == 0) continue;
        // An unconsumed character reaches the edit itself, which takes only
        // digits (and copies on Ctrl+C); anything else is refused without a
        // further sound, the control's own beep having sounded where the
        // rules call for one.
        if (ch == kCharCtrlC)
            copy();
        else if (ch >= u'0' && ch <= u'9' && !isReadOnly())
            insert(QString(QChar(ch)));
    }
}

// ---- the control's key handlers ---------------------------------------------

void TOrvCustomNumericEdit::HandleKeyDown(uint16_t& Key, Qt::KeyboardModifiers Shift) {
    if (isReadOnly()) return;
    if (Key == kVkDelete) {
        ApplyKey(AskRules([&] { return DeleteKey(KeyView(), KeyForm()); }));
        Key = 0;  // the edit never performs its own delete (nor Shift+Delete's cut)
    }
    InheritedKeyDown(Key, Shift);
}

// On an empty text (reachable only through the context menu's cut or delete)
// the rules that look at the first character find none: the text is neither
// negative nor begins with 0. The whole-text reset and Z1 then see the empty
// selection at 0 as the whole text and put the zero text back, so the minus,
// zero and digit keys start from 0; "+" is refused.
void TOrvCustomNumericEdit::HandleKeyPress(char16_t& Key) {
    if (Key == kCharCtrlC) {  // copies even when read-only
        InheritedKeyPress(Key);
        return;
    }
    if (isReadOnly()) return;

    if (Key == kCharReturn) {
        if (fWantReturns) {
            Key = 0;
            focusNextPrevChild(true);  // as the Tab key
        }
        InheritedKeyPress(Key);
        return;
    }
    if (Key == kCharEscape) {
        if (fEscRestore)
            ApplyKey(AskRules([&] { return RestoreText(KeyView(), fOldText, KeyForm()); }));
        InheritedKeyPress(Key);
        Key = 0;
        return;
    }
    const KeyOutcome outcome =
        AskRules([&] { return TypeCharacter(KeyView(), Key, KeyForm()); });
    ApplyKey(outcome);
    if (outcome.consumed) Key = 0;
}

EditView TOrvCustomNumericEdit::KeyView() const { return {text(), SelStart(), SelLength()}; }

EditForm TOrvCustomNumericEdit::KeyForm() const {
    return {fPrecision, fMaxDigits, [this](long double v) { return EditText(v); }};
}

KeyOutcome TOrvCustomNumericEdit::AskRules(const std::function<KeyOutcome()>& rule) {
    try {
        return rule();
    } catch (const ZelExtEditError&) {
        ResetAfterInvalidValue();
        throw;
    }
}

void TOrvCustomNumericEdit::ApplyKey(const KeyOutcome& outcome) {
    // The value first, as the rules committed it, then what is shown.
    if (outcome.value) fValue = *outcome.value;
    const bool wasModified = isModified();
    if (outcome.text) SetTextIfChanged(*outcome.text);  // Qt's setText clears Modified
    switch (outcome.modified) {
        case KeyOutcome::Modified::Keep: setModified(wasModified); break;
        case KeyOutcome::Modified::Set: setModified(true); break;
        case KeyOutcome::Modified::Clear: setModified(false); break;
    }
    if (outcome.caret) setSelStart(*outcome.caret);
    if (outcome.beep) MessageBeep(MB_OK);
}

void TOrvCustomNumericEdit::InheritedKeyDown(uint16_t& Key, Qt::KeyboardModifiers Shift) {
    if (OnKeyDown) OnKeyDown(Key, Shift);
}

void TOrvCustomNumericEdit::InheritedKeyPress(char16_t& Key) {
    if (OnKeyPress) OnKeyPress(Key);
}

}  // namespace tessik
