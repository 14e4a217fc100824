#include "numeric_edit/KeyRules.h"

#include <algorithm>
#include <string_view>

#include "numeric_edit/NumberFormat.h"
#include "numeric_edit/StringFunctions.h"
#include "platform/FormatSettings.h"

namespace tessik {

namespace {

const QString kZero = QStringLiteral("0");
const QString kMinus = QStringLiteral("-");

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

// One keystroke: the working copy of the text and where the caret goes, built
// from the view, changed by the steps below, and ended by Finish.
struct KeystrokeState {
    KeystrokeState(const EditView& v, const EditForm& f)
        : view(v),
          form(f),
          text(v.text),
          caret(v.selStart),
          length(static_cast<int>(v.text.size())),
          selLength(v.selLength) {}

    const EditView& view;
    const EditForm& form;
    QString text;   // the working text
    int caret;      // where the caret goes at the commit
    int length;     // L of the rules; the reset changes it
    int selLength;  // the selection; the reset collapses it
    bool reset = false;  // the whole text was replaced by the zero text
    KeyOutcome out;

    bool Negative() const { return text.startsWith(u'-'); }
    void Beep() { out.beep = true; }

    // The edit form of v. The control reads every text it formats back as its
    // value, so the outcome's value follows the last one formatted.
    QString Format(long double v) {
        QString formatted = form.format(v);
        out.value = NumberOfText(formatted);
        return formatted;
    }
};

// The commit: the working text, when it changed, is read as a number and
// formatted again, which also gives the outcome its value; the caret goes to
// its index even when the format lengthened or shortened the text.
void CommitText(KeystrokeState& st) {
    if (st.text != st.view.text) {
        // Converting first: a failure leaves the control as it was.
        const long double v = NumberOfText(st.text);
        st.out.text = st.Format(v);
        st.out.modified = KeyOutcome::Modified::Set;
    } else if (st.reset) {
        // The reset made the value 0, and the edit brought back the very text
        // shown (all of "9.00" selected, then 9): the value follows the text
        // again. The text itself did not change, so neither does Modified.
        (void)st.Format(NumberOfText(st.text));
    }
    st.out.caret = st.caret;
}

// The whole-text reset.
void ResetIfAllSelected(KeystrokeState& st) {
    if (st.view.selStart != 0 || st.selLength != st.length) return;
    st.text = st.Format(0);  // the zero text; the value is 0 from here on
    st.length = static_cast<int>(st.text.size());
    st.caret = 0;
    st.selLength = 0;
    st.reset = true;
}

void AddMinusSign(KeystrokeState& st) {
    if (st.Negative()) {
        st.Beep();  // the minus key never removes the sign
        return;
    }
    st.text = InsertAt(st.text, kMinus, 0);
    st.caret += 1;  // beside the same digit
}

// D1 to D5: the character right of the caret. The caret stays.
void HandleDelete(KeystrokeState& st) {
    const Layout lay(st.form.precision, st.length);
    const int c = st.caret;
    const int n = st.selLength;
    QString& w = st.text;

    if (c == lay.L || c == lay.S) {
        st.Beep();  // D1, D2: after the last character, or just before the separator
    } else if (c == 0 && n == lay.L) {
        w = st.Format(0);  // D3: the whole text
    } else if (c > lay.S && c < lay.L) {  // D4: among the decimals
        if (n > 0)
            w = FillAt(w, u'0', c, n);
        else if (c < lay.L - 1)
            w = DeleteAt(w, c, 1) + kZero;  // the decimals close up, a 0 enters at the end
        else
            w = OverwriteAt(w, kZero, c);
    } else {  // D5: the integer part
        if (n > 0 && c + n > lay.S)
            st.Beep();  // the selection takes in the separator
        else if (n > 0)
            w = DeleteAt(w, c, n);
        else if (w.startsWith(u'0'))
            st.Beep();
        else if (lay.OneIntegerDigit())
            w = OverwriteAt(w, kZero, c);
        else
            w = DeleteAt(w, c, 1);
    }
}

// B1, B2: the character left of the caret.
void HandleBackspace(KeystrokeState& st) {
    const Layout lay(st.form.precision, st.length);
    const int n = st.selLength;
    QString& w = st.text;

    if (lay.P > 0 && st.caret >= lay.F) {  // B1: the decimals
        if (n > 0)
            w = FillAt(w, u'0', st.caret, n);
        else if (st.caret > lay.F) {
            w = OverwriteAt(w, kZero, st.caret - 1);
            st.caret -= 1;
        } else
            st.Beep();  // just after the separator
        return;
    }
    // B2: the integer part, caret <= S.
    if (n > 0) {
        if (st.caret + n > lay.S)
            st.Beep();  // the selection takes in the separator
        else
            w = DeleteAt(w, st.caret, n);
    } else if (st.caret == 0) {
        st.Beep();
    } else if (lay.OneIntegerDigit()) {
        w = OverwriteAt(w, kZero, st.caret - 1);
        st.caret -= 1;
    } else {
        w = DeleteAt(w, st.caret - 1, 1);
        st.caret -= 1;
    }
}

// C1 to C4, for any digit d, after the reset (digits 1 to 9) or Z1 to Z3
// (digit 0).
void HandleDigit(KeystrokeState& st, char16_t digit) {
    const QString d(QChar{digit});
    const Layout lay(st.form.precision, st.length);
    const int n = st.selLength;
    const bool negative = st.Negative();
    QString& w = st.text;

    if (lay.P > 0 && st.caret >= lay.L) {  // C1: after the last decimal
        st.Beep();
        return;
    }
    if (lay.P > 0 && st.caret >= lay.F) {  // C2: the decimals are overwritten
        if (n > 0) w = FillAt(w, u'0', st.caret, n);
        w = OverwriteAt(w, d, st.caret);
        st.caret += 1;
    } else if (n == 0) {  // C3
        if (st.length >= st.form.maxDigits)
            st.Beep();  // the limit counts sign, separator and decimals too
        else if (!negative && st.caret == 0 && w.startsWith(u'0')) {
            w = OverwriteAt(w, d, 0);
            st.caret += 1;
        } else if (negative && st.caret == 1 && w.startsWith(QStringLiteral("-0"))) {
            w = OverwriteAt(w, d, 1);
            st.caret += 1;
        } else if (negative && st.caret == 0)
            st.Beep();  // left of the sign
        else {
            w = InsertAt(w, d, st.caret);
            st.caret += 1;
        }
    } else {  // C4
        if (st.caret + n > lay.S)
            st.Beep();  // the selection takes in the separator
        else {
            w = InsertAt(DeleteAt(w, st.caret, n), d, st.caret);
            st.caret += 1;
        }
    }
    CommitText(st);
}

// Z1 to Z3, then the common rules: the 0 key steps over a leading zero rather
// than typing a second one.
void HandleZero(KeystrokeState& st) {
    const bool negative = st.Negative();
    ResetIfAllSelected(st);
    if (st.reset) {  // Z1: the whole text became the zero text
        CommitText(st);
        return;
    }
    if (st.caret == 0 && !negative) {  // Z2: step over a leading zero
        if (st.text.startsWith(u'0'))
            st.out.caret = 1;
        else
            st.Beep();
        return;
    }
    if (negative && (st.caret == 0 || st.caret == 1)) {  // Z3: step over the zero after the sign
        if (st.caret == 1 && st.text.size() > 1 && st.text.at(1) == u'0')
            st.out.caret = 2;
        else
            st.Beep();
        return;
    }
    HandleDigit(st, u'0');
}

// The outcome, with the caret inside the text it ends on, as the control's
// SelStart would put it.
KeyOutcome Finish(KeystrokeState& st) {
    if (st.out.caret) {
        const int length = static_cast<int>(st.out.text.value_or(st.view.text).size());
        st.out.caret = std::clamp(*st.out.caret, 0, length);
    }
    return st.out;
}

}  // namespace

long double NumberOfText(const QString& text) {
    return StrToFloat(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                          static_cast<std::size_t>(text.size())));
}

KeyOutcome DeleteKey(const EditView& view, const EditForm& form) {
    KeystrokeState st(view, form);
    HandleDelete(st);
    // Unlike the commit of a typed key, an unchanged text keeps the selection.
    if (st.text != view.text) CommitText(st);
    return Finish(st);
}

KeyOutcome TypeCharacter(const EditView& view, char16_t key, const EditForm& form) {
    KeystrokeState st(view, form);
    if (key == kCharBackspace) {
        ResetIfAllSelected(st);
        HandleBackspace(st);
        CommitText(st);
    } else if (key == u'-') {
        ResetIfAllSelected(st);
        AddMinusSign(st);
        CommitText(st);
        // A zero is formatted without its sign: put the sign back in front so
        // the next digit makes a negative number. The value stays 0.
        const QString shown = st.out.text.value_or(view.text);
        if (!shown.startsWith(u'-')) {
            st.out.text = kMinus + shown;
            st.out.caret = 1;
        }
    } else if (key == u'+') {
        if (!st.Negative()) {
            st.Beep();
            st.out.consumed = false;  // the edit refuses it as well
        } else {
            st.text = DeleteAt(st.text, 0, 1);
            st.caret -= 1;
            CommitText(st);
        }
    } else if (form.precision > 0 && IsSeparatorKey(key)) {
        ResetIfAllSelected(st);
        const int F = st.length - form.precision;
        if (F > st.caret) {
            st.caret = F;
            CommitText(st);
        } else {
            st.Beep();
            st.out.consumed = false;  // among the decimals
        }
    } else if (key == u'0') {
        HandleZero(st);
    } else if (key >= u'1' && key <= u'9') {
        ResetIfAllSelected(st);
        HandleDigit(st, key);
    } else {
        // Everything else, the separators at precision 0 and Ctrl+V, Ctrl+X,
        // Ctrl+Z among them.
        st.Beep();
    }
    return Finish(st);
}

KeyOutcome RestoreText(const EditView& view, const QString& oldText, const EditForm& form) {
    KeystrokeState st(view, form);
    st.text = oldText;
    CommitText(st);
    st.out.modified = KeyOutcome::Modified::Clear;
    return Finish(st);
}

}  // namespace tessik
