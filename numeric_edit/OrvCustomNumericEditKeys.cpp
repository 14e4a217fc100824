// Keyboard editing of the numeric edit: every key edits a working copy of the
// edit-form text with the string functions and commits it through
// FormatValue, so the text stays a well-formed number.
#include <QKeyEvent>

#include <string_view>
#include <utility>

#include "platform/FormatSettings.h"
#include "numeric_edit/NumberFormat.h"
#include "numeric_edit/OrvCustomNumericEdit.h"
#include "platform/Platform.h"
#include "numeric_edit/StringFunctions.h"

namespace tessik {

namespace {

constexpr uint16_t VK_DELETE = 46;
constexpr char16_t kCtrlC = 3;
constexpr char16_t kBackspace = 8;
constexpr char16_t kReturn = 13;
constexpr char16_t kEscape = 27;

const QString kZero = QStringLiteral("0");
const QString kMinus = QStringLiteral("-");

long double ParseNumber(const QString& text) {
    return StrToFloat(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<std::size_t>(text.size())));
}

bool IsSeparatorKey(char16_t c) {
    return c == FormatSettings().DecimalSeparator || c == u'.' || c == u',';
}

// The positions of the rules for a text of length L at precision P: S is the
// index of the separator (L when P is 0), F the index of the first decimal.
struct Layout {
    int P, D, L, S, F;
    Layout(int precision, int length)
        : P(precision), D(precision > 0 ? 1 : 0), L(length), S(length - P - D), F(length - P) {}
    // The integer part is a single character.
    bool OneIntegerDigit() const { return L == P + D + 1; }
};

// Windows virtual-key codes for the keys a host's OnKeyDown can meaningfully
// see; 0 for keys without a layout-independent code (punctuation and the like).
uint16_t VirtualKey(const QKeyEvent* e) {
    const int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<uint16_t>(k);  // 'A'..'Z'
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        if (e->modifiers() & Qt::KeypadModifier) return static_cast<uint16_t>(96 + k - Qt::Key_0);
        return static_cast<uint16_t>(k);  // '0'..'9'
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<uint16_t>(112 + k - Qt::Key_F1);
    static constexpr std::pair<int, uint16_t> kCodes[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},
        {Qt::Key_Backtab, 9},   {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},
        {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},
        {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},
        {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34},
        {Qt::Key_End, 35},      {Qt::Key_Home, 36},
        {Qt::Key_Left, 37},     {Qt::Key_Up, 38},
        {Qt::Key_Right, 39},    {Qt::Key_Down, 40},
        {Qt::Key_Insert, 45},   {Qt::Key_Delete, VK_DELETE},
    };
    for (const auto& [qtKey, code] : kCodes)
        if (qtKey == k) return code;
    return 0;
}

bool IsCaretKey(int k) {
    switch (k) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- Qt's key events -------------------------------------------------------

// Only caret movement reaches QLineEdit's own key handling, so the base never
// edits the text from the keyboard by itself. Delete goes to HandleKeyDown
// alone (whatever the modifiers, so Shift+Delete never cuts); a key that
// produces a character goes to HandleKeyDown with its virtual-key code, when
// it has one, and then to HandleKeyPress, as a Windows edit sees WM_KEYDOWN
// then WM_CHAR.
void TOrvCustomNumericEdit::keyPressEvent(QKeyEvent* e) {
    try {
        DispatchKey(e);
    } catch (...) {
        HandleException();
    }
}

void TOrvCustomNumericEdit::DispatchKey(QKeyEvent* e) {
    const int k = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();

    if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
        e->ignore();  // the focus chain's business
        return;
    }
    e->accept();

    uint16_t vk = VirtualKey(e);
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

    // The character the key produces. Control codes come from key() and
    // modifiers(), not text(): X11 reports Ctrl+C as "\x03" while synthetic
    // events carry the plain letter.
    QString chars;
    if (k == Qt::Key_Backspace)
        chars = QChar(kBackspace);
    else if (k == Qt::Key_Return || k == Qt::Key_Enter)
        chars = QChar(kReturn);
    else if (k == Qt::Key_Escape)
        chars = QChar(kEscape);
    else if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (k >= Qt::Key_A && k <= Qt::Key_Z)
            chars = QChar(static_cast<char16_t>(k - Qt::Key_A + 1));
        // Ctrl with any other key produces no character.
    } else if (!(mods & Qt::AltModifier) || (mods & Qt::ControlModifier))
        chars = e->text();
    // Alt alone with a key is a menu or shortcut key, not typing.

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
        if (ch == kCtrlC)
            copy();
        else if (ch >= u'0' && ch <= u'9' && !isReadOnly())
            insert(QString(QChar(ch)));
    }
}

// ---- key down: the Delete key ----------------------------------------------

void TOrvCustomNumericEdit::HandleKeyDown(uint16_t& Key, Qt::KeyboardModifiers Shift) {
    if (isReadOnly()) return;
    if (Key == VK_DELETE) {
        const int c = SelStart();
        const int n = SelLength();
        const QString before = text();
        QString w = before;
        const Layout lay(fPrecision, static_cast<int>(w.size()));
        bool beep = false;

        if (c == lay.L || c == lay.S) {
            beep = true;  // after the last character, or just before the separator
        } else if (c == 0 && n == lay.L) {
            w = FormatValue(false, 0);
        } else if (c > lay.S && c < lay.L) {  // among the decimals
            if (n > 0)
                w = FillAt(w, u'0', c, n);
            else if (c < lay.L - 1)
                w = DeleteAt(w, c, 1) + kZero;  // the decimals close up, a 0 enters at the end
            else
                w = OverwriteAt(w, kZero, c);
        } else {  // c < S: the integer part
            if (n > 0 && c + n > lay.S)
                beep = true;  // the selection takes in the separator
            else if (n > 0)
                w = DeleteAt(w, c, n);
            else if (w.startsWith(u'0'))
                beep = true;
            else if (lay.OneIntegerDigit())
                w = OverwriteAt(w, kZero, c);
            else
                w = DeleteAt(w, c, 1);
        }

        if (w != before) {
            // The conversion may fail (a lone "-" at precision 0); it does so
            // before anything of the control has changed.
            const long double v = ParseNumber(w);
            const int caret = SelStart();
            SetTextIfChanged(FormatValue(false, v));
            setSelStart(caret);
            setModified(true);
        }
        Key = 0;  // the edit never performs its own delete (nor Shift+Delete's cut)
        if (beep) MessageBeep(MB_OK);
    }
    InheritedKeyDown(Key, Shift);
}

// ---- key press: characters -------------------------------------------------

// On an empty text (reachable only through the context menu's cut or delete)
// the rules that look at the first character find none: the text is neither
// negative nor begins with 0. The whole-text reset and Z1 then see the empty
// selection at 0 as the whole text and put the zero text back, so the minus,
// zero and digit keys start from 0; "+" is refused.
void TOrvCustomNumericEdit::HandleKeyPress(char16_t& Key) {
    if (Key == kCtrlC) {  // copies even when read-only
        InheritedKeyPress(Key);
        return;
    }
    if (isReadOnly()) return;

    const QString current = text();
    KeystrokeState st{current, SelStart(), static_cast<int>(current.size()), Key};

    if (Key == kReturn) {
        if (!fWantReturns) {
            InheritedKeyPress(Key);
            return;
        }
        Key = 0;
        focusNextPrevChild(true);  // as the Tab key
        InheritedKeyPress(Key);
        return;
    }
    if (Key == kEscape) {
        if (fEscRestore) {
            st.text = fOldText;
            CommitText(st);
            setModified(false);
        }
        InheritedKeyPress(Key);
        Key = 0;
        return;
    }
    if (Key == kBackspace) {
        Key = 0;
        ResetIfAllSelected(st);
        HandleBackspace(st);
        CommitText(st);
        return;
    }
    if (Key == u'-') {
        Key = 0;
        ResetIfAllSelected(st);
        AddMinusSign(st);
        CommitText(st);
        // A zero is formatted without its sign: put the sign back in front so
        // the next digit makes a negative number. The value stays 0.
        if (!text().startsWith(u'-')) {
            const bool modified = isModified();
            SetTextIfChanged(kMinus + text());
            setModified(modified);
            setSelStart(1);
        }
        return;
    }
    if (Key == u'+') {
        if (!st.text.startsWith(u'-')) {
            MessageBeep(MB_OK);  // not consumed: the edit refuses it as well
            return;
        }
        Key = 0;
        st.text = DeleteAt(st.text, 0, 1);
        st.caret -= 1;
        CommitText(st);
        return;
    }
    if (fPrecision > 0 && IsSeparatorKey(Key)) {
        ResetIfAllSelected(st);
        const int F = st.length - fPrecision;
        if (F > st.caret) {
            st.caret = F;
            Key = 0;
            CommitText(st);
        } else {
            MessageBeep(MB_OK);  // among the decimals: not consumed
        }
        return;
    }
    // The digit steps read the digit from the state and consume it there.
    if (Key == u'0') {
        HandleZero(st);
        return;
    }
    if (Key >= u'1' && Key <= u'9') {
        ResetIfAllSelected(st);
        HandleDigit(st);
        return;
    }
    // Everything else, the separators at precision 0 and Ctrl+V, Ctrl+X,
    // Ctrl+Z among them.
    Key = 0;
    MessageBeep(MB_OK);
}

// ---- the steps of one keystroke ---------------------------------------------

void TOrvCustomNumericEdit::CommitText(KeystrokeState& st) {
    if (st.text != text()) {
        // Converting first: a failure leaves text, value and Modified alone.
        const long double v = ParseNumber(st.text);
        SetTextIfChanged(FormatValue(false, v));
        setModified(true);
    } else if (st.reset) {
        // The reset made the value 0, and the edit brought back the very text
        // shown (all of "9.00" selected, then 9): the value follows the text
        // again. The text itself did not change, so neither does Modified.
        (void)FormatValue(false, ParseNumber(st.text));
    }
    // The index is kept even when the format lengthened or shortened the text.
    setSelStart(st.caret);
}

void TOrvCustomNumericEdit::ResetIfAllSelected(KeystrokeState& st) {
    if (SelStart() != 0 || SelLength() != st.length) return;
    st.text = FormatValue(false, 0);  // the zero text; the value is 0 from here on
    st.length = static_cast<int>(st.text.size());
    st.caret = 0;
    st.reset = true;
    setSelLength(0);
}

void TOrvCustomNumericEdit::AddMinusSign(KeystrokeState& st) {
    if (st.text.startsWith(u'-')) {
        MessageBeep(MB_OK);  // the minus key never removes the sign
        return;
    }
    st.text = InsertAt(st.text, kMinus, 0);
    st.caret += 1;  // beside the same digit
}

void TOrvCustomNumericEdit::HandleBackspace(KeystrokeState& st) {
    const Layout lay(fPrecision, st.length);
    const int n = SelLength();
    QString& w = st.text;

    if (lay.P > 0 && st.caret >= lay.F) {  // the decimals
        if (n > 0)
            w = FillAt(w, u'0', st.caret, n);
        else if (st.caret > lay.F) {
            w = OverwriteAt(w, kZero, st.caret - 1);
            st.caret -= 1;
        } else
            MessageBeep(MB_OK);  // just after the separator
        return;
    }
    // The integer part: caret <= S.
    if (n > 0) {
        if (st.caret + n > lay.S)
            MessageBeep(MB_OK);  // the selection takes in the separator
        else
            w = DeleteAt(w, st.caret, n);
    } else if (st.caret == 0) {
        MessageBeep(MB_OK);
    } else if (lay.OneIntegerDigit()) {
        w = OverwriteAt(w, kZero, st.caret - 1);
        st.caret -= 1;
    } else {
        w = DeleteAt(w, st.caret - 1, 1);
        st.caret -= 1;
    }
}

void TOrvCustomNumericEdit::HandleZero(KeystrokeState& st) {
    const bool negative = st.text.startsWith(u'-');
    ResetIfAllSelected(st);
    if (st.reset) {  // Z1: the whole text became the zero text
        st.key = 0;
        CommitText(st);
        return;
    }
    if (st.caret == 0 && !negative) {  // Z2: step over a leading zero
        st.key = 0;
        if (st.text.startsWith(u'0'))
            setSelStart(1);
        else
            MessageBeep(MB_OK);
        return;
    }
    if (negative && (st.caret == 0 || st.caret == 1)) {  // Z3: step over the zero after the sign
        st.key = 0;
        if (st.caret == 1 && st.text.size() > 1 && st.text.at(1) == u'0')
            setSelStart(2);
        else
            MessageBeep(MB_OK);
        return;
    }
    HandleCommonDigit(st);
}

void TOrvCustomNumericEdit::HandleDigit(KeystrokeState& st) { HandleCommonDigit(st); }

// The common digit rules C1 to C4 for the digit in the state's key.
void TOrvCustomNumericEdit::HandleCommonDigit(KeystrokeState& st) {
    const QString d(QChar(st.key));
    st.key = 0;
    const Layout lay(fPrecision, st.length);
    const int n = SelLength();
    const bool negative = st.text.startsWith(u'-');
    QString& w = st.text;

    if (lay.P > 0 && st.caret >= lay.L) {  // C1: after the last decimal
        MessageBeep(MB_OK);
        return;
    }
    if (lay.P > 0 && st.caret >= lay.F) {  // C2: the decimals are overwritten
        if (n > 0) w = FillAt(w, u'0', st.caret, n);
        w = OverwriteAt(w, d, st.caret);
        st.caret += 1;
        CommitText(st);
        return;
    }
    if (n == 0) {  // C3
        if (st.length >= fMaxDigits)
            MessageBeep(MB_OK);  // the limit counts sign, separator and decimals too
        else if (!negative && st.caret == 0 && w.startsWith(u'0')) {
            w = OverwriteAt(w, d, 0);
            st.caret += 1;
        } else if (negative && st.caret == 1 && w.startsWith(QStringLiteral("-0"))) {
            w = OverwriteAt(w, d, 1);
            st.caret += 1;
        } else if (negative && st.caret == 0)
            MessageBeep(MB_OK);  // left of the sign
        else {
            w = InsertAt(w, d, st.caret);
            st.caret += 1;
        }
    } else {  // C4
        if (st.caret + n > lay.S)
            MessageBeep(MB_OK);  // the selection takes in the separator
        else {
            w = InsertAt(DeleteAt(w, st.caret, n), d, st.caret);
            st.caret += 1;
        }
    }
    CommitText(st);
}

void TOrvCustomNumericEdit::InheritedKeyDown(uint16_t& Key, Qt::KeyboardModifiers Shift) {
    if (OnKeyDown) OnKeyDown(Key, Shift);
}

void TOrvCustomNumericEdit::InheritedKeyPress(char16_t& Key) {
    if (OnKeyPress) OnKeyPress(Key);
}

}  // namespace tessik
