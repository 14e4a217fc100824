#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tessik {

// The numeric edit's keyboard rules, apart from any widget: what a key does
// to the edit-form text, the caret and the selection. docs/numeric-edit.md
// states the rules; the labels in the code (L, S, F, the reset, D1, Z2, C3
// and so on) are its.

// The control's key codes: Windows virtual-key codes for a key going down,
// UTF-16 characters for what it types.
constexpr uint16_t kVkDelete = 46;
constexpr char16_t kCharCtrlC = 3;
constexpr char16_t kCharBackspace = 8;
constexpr char16_t kCharReturn = 13;
constexpr char16_t kCharEscape = 27;

// The control as a key finds it: its text, SelStart and SelLength.
struct EditView {
    QString text;
    int selStart = 0;
    int selLength = 0;
};

// What the rules need of the control besides its view.
struct EditForm {
    int precision = 2;   // P: decimals of the edit form
    int maxDigits = 15;  // no integer digit is typed into a text this long
    // The text of a number in edit form, as the control's FormatValue gives
    // it; nothing else. Throws when the number has no such text.
    std::function<QString(long double)> format;
};

// What a key does to the control, for the control to apply.
struct KeyOutcome {
    enum class Modified { Keep, Set, Clear };

    std::optional<QString> text;  // the new text; none: the text stays
    // The control's new value: the number read back from the last text the
    // rules formatted, which the control stores as its value; none: it stays.
    std::optional<long double> value;
    std::optional<int> caret;     // SelStart afterwards, no selection; none: no change
    Modified modified = Modified::Keep;
    bool beep = false;
    bool consumed = true;  // the key ends as 0 and goes no further
};

// The Delete key (rules D1 to D5).
KeyOutcome DeleteKey(const EditView& view, const EditForm& form);

// A typed character: Backspace, minus, plus, the separator keys and the
// digits; every other character is refused. Ctrl+C, Return and Escape are the
// control's own business (see RestoreText).
KeyOutcome TypeCharacter(const EditView& view, char16_t key, const EditForm& form);

// Escape with EscRestore: the text the focus arrived with comes back.
KeyOutcome RestoreText(const EditView& view, const QString& oldText, const EditForm& form);

// The number a text of the control stands for, as the control reads it back;
// throws EConvertError when it is none.
long double NumberOfText(const QString& text);

// Every rule that converts a working text to a number throws EConvertError
// when it is none (a lone "-"); the view is then to stay as it was.

}  // namespace tessik
