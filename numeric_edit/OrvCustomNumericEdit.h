#pragma once

#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <functional>

#include "numeric_edit/KeyRules.h"
#include "platform/Exception.h"

namespace tessik {

// The only error the numeric edit raises itself.
class ZelExtEditError : public Exception {
public:
    using Exception::Exception;
};

// The conversions' errors at the limits of the target types.
class EOverflow : public Exception {
public:
    using Exception::Exception;
};
class EInvalidOp : public Exception {
public:
    using Exception::Exception;
};

// A single-line edit holding one long double value. Unfocused it shows the
// display form (grouping, Precision decimals, a blank and CurrencyStr);
// focused, the bare edit form, which the keyboard edits digit by digit while
// keeping it well formed.
class TOrvCustomNumericEdit : public QLineEdit {
    Q_OBJECT

public:
    enum class TAlignment { Left, Right, Center };

    explicit TOrvCustomNumericEdit(QWidget* aOwner = nullptr);
    ~TOrvCustomNumericEdit() override;  // leaves its edit group first

    // Properties.
    int16_t Precision() const { return fPrecision; }
    void setPrecision(int16_t p);
    long double Value() const { return fValue; }
    void setValue(long double x);
    QString CurrencyStr() const { return fCurrencyStr; }
    void setCurrencyStr(const QString& s);
    bool ThousandSep() const { return fShowKSeps; }
    void setThousandSep(bool v) { fShowKSeps = v; }
    bool WantReturns() const { return fWantReturns; }
    void setWantReturns(bool v) { fWantReturns = v; }
    bool EscRestore() const { return fEscRestore; }
    void setEscRestore(bool v) { fEscRestore = v; }
    int32_t GroupIndex() const { return fGroupIndex; }
    void setGroupIndex(int32_t v);
    bool AllowNegative() const { return fAllowNegative; }
    void setAllowNegative(bool v) { fAllowNegative = v; }
    TAlignment Alignment() const { return fAlign; }

    // Conversions.
    long double asExtended() const { return fValue; }
    double asFloat() const;     // throws EOverflow beyond the double range
    QString asString() const;   // general form
    int32_t asInteger() const;  // truncates; low 32 bits; throws EInvalidOp beyond 64 bits

    // The immediate repaint, then RefreshText.
    virtual void Update();

    // Read-only access for hosts and tests.
    bool EditMode() const { return fEditMode; }
    QString OldText() const { return fOldText; }
    int16_t MaxDigits() const { return fMaxDigits; }

    // Selection helpers in the terms the editing rules use; indices beyond
    // the end clamp to the end, negative ones to 0.
    int SelStart() const;
    void setSelStart(int pos);
    int SelLength() const;
    void setSelLength(int len);

    // Keyboard editing. Key codes are Windows virtual keys (Delete = 46);
    // characters are UTF-16 code units (Backspace 8, Return 13, Escape 27,
    // Ctrl+C 3). A key set to 0 is consumed.
    void HandleKeyDown(uint16_t& Key, Qt::KeyboardModifiers Shift);
    void HandleKeyPress(char16_t& Key);

    // Host events, raised where the control's rules say; the key events see
    // the key after the control's rules.
    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    std::function<void(uint16_t& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    std::function<void(char16_t& Key)> OnKeyPress;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;  // ends a pause when the focus moved meanwhile
    // Every event override runs its work through RunHandler, which hands an
    // error to the application's reporter.
    void keyPressEvent(QKeyEvent* e) override;

    void DispatchKey(QKeyEvent* e);
    void DoEnter();  // the enter notification
    void DoExit();   // the exit notification

private:
    // The text of aValue, in display or edit form; the edit form also stores
    // the number read back from it as the value. A value with no text (INF
    // in edit form) leaves the control at 0 and raises ZelExtEditError.
    QString FormatValue(bool aDisplay, long double aValue);
    // The edit-form text of aValue, the control unchanged; raises
    // ZelExtEditError when there is none.
    QString EditText(long double aValue) const;
    static std::string InvalidValueMessage(long double aValue);
    void ResetAfterInvalidValue();
    void RefreshText();
    void SetTextIfChanged(const QString& s);  // Qt's setText moves the caret even when equal

    // The key rules' view of the control, what they need of it, and how their
    // outcome reaches the widget.
    EditView KeyView() const;
    EditForm KeyForm() const;
    // Runs one of the rules; a number with no edit form puts the control
    // right as FormatValue does before the error goes on.
    KeyOutcome AskRules(const std::function<KeyOutcome()>& rule);
    void ApplyKey(const KeyOutcome& outcome);
    void InheritedKeyDown(uint16_t& Key, Qt::KeyboardModifiers Shift);
    void InheritedKeyPress(char16_t& Key);

    TAlignment fAlign = TAlignment::Right;
    long double fValue = 0;
    int16_t fMaxDigits = 17 - 2;  // 17 less the initial precision; never recomputed
    int16_t fPrecision = 2;
    QString fCurrencyStr = QStringLiteral("\u0441\u043C");
    QString fOldText;
    bool fShowKSeps = true;
    bool fWantReturns = true;
    bool fEscRestore = true;
    bool fEditMode = false;
    int32_t fGroupIndex = 0;
    bool fAllowNegative = false;
};

}  // namespace tessik
