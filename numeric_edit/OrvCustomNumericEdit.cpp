#include "numeric_edit/OrvCustomNumericEdit.h"

#include <QFocusEvent>

#include <cmath>
#include <string>

#include "numeric_edit/NumberFormat.h"
#include "numeric_edit/NumericEditGroup.h"
#include "platform/ErrorBoundary.h"

namespace tessik {

namespace {

QString ToQString(const std::u16string& s) { return QString::fromStdU16String(s); }

Qt::Alignment ToQtAlignment(TOrvCustomNumericEdit::TAlignment a) {
    switch (a) {
        case TOrvCustomNumericEdit::TAlignment::Left: return Qt::AlignLeft | Qt::AlignVCenter;
        case TOrvCustomNumericEdit::TAlignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
        case TOrvCustomNumericEdit::TAlignment::Right: break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

}  // namespace

// The fields start as their declarations say.
TOrvCustomNumericEdit::TOrvCustomNumericEdit(QWidget* aOwner) : QLineEdit(aOwner) {
    // The alignment is fixed when the control is made and never changes.
    setAlignment(ToQtAlignment(fAlign));
    // Text reaches the control only through its key rules; an input method
    // would let the base edit insert composed text around them.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    RefreshText();
}

TOrvCustomNumericEdit::~TOrvCustomNumericEdit() {
    // Leave every group that still lists this edit, so that no group can reach
    // it once it is gone. Without a registry (never made, or already released
    // at shut-down) there is nothing to leave.
    TGroupData* registry = ExistingGroupRegistry();
    if (registry == nullptr) return;
    for (int32_t i = 0; i < registry->Count(); ++i) {
        TExtEditGroup* group = registry->GetGroup(i);
        while (group->Items().contains(this)) group->Remove(this);
    }
}

// ---- properties -----------------------------------------------------------

void TOrvCustomNumericEdit::setPrecision(int16_t p) {
    if (p < 0 || p > 4) p = 2;
    if (p == fPrecision) return;
    fPrecision = p;
    Update();
}

void TOrvCustomNumericEdit::setValue(long double x) {
    // Equal, or unordered because either side is not a number: nothing to do.
    if (!(x < fValue || x > fValue)) return;
    try {
        (void)FormatFixed(x, 2, false);
    } catch (const std::exception&) {
        fValue = 0;
        throw ZelExtEditError(
            (QLatin1Char('"') + ToQString(FormatFixedForMessage(x)) + QStringLiteral("\" is not valid for Value")).toStdString());
    }
    fValue = x;
    Update();
}

void TOrvCustomNumericEdit::setCurrencyStr(const QString& s) {
    if (s == fCurrencyStr) return;
    fCurrencyStr = s;
    Update();
}

void TOrvCustomNumericEdit::setGroupIndex(int32_t v) {
    if (v == fGroupIndex) return;
    if (fGroupIndex > 0) {
        TGroupData* registry = GroupRegistry();
        const int32_t i = registry->IndexOf(fGroupIndex);
        if (i >= 0) registry->GetGroup(i)->Remove(this);
    }
    fGroupIndex = v;
    if (v <= 0) return;
    TGroupData* registry = GroupRegistry();
    int32_t i = registry->IndexOf(v);
    if (i < 0) i = registry->Add(v);
    registry->GetGroup(i)->Add(this);
}

// ---- conversions ----------------------------------------------------------

double TOrvCustomNumericEdit::asFloat() const {
    const double d = static_cast<double>(fValue);
    if (std::isinf(d) && std::isfinite(fValue)) throw EOverflow("Floating point overflow");
    return d;
}

QString TOrvCustomNumericEdit::asString() const { return ToQString(FormatGeneral(fValue)); }

int32_t TOrvCustomNumericEdit::asInteger() const {
    // Truncation to 64 bits must fit: -2^63 - 1 < v < 2^63 (both bounds are
    // exact in the 64-bit significand). NaN fails both comparisons.
    constexpr long double kTwo63 = 9223372036854775808.0L;
    if (!(fValue > -kTwo63 - 1.0L && fValue < kTwo63))
        throw EInvalidOp("Invalid floating point operation: " + asString().toStdString() +
                         " does not fit in a 64-bit integer");
    const auto wide = static_cast<int64_t>(fValue);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

// ---- text -----------------------------------------------------------------

QString TOrvCustomNumericEdit::EditText(long double aValue) const {
    try {
        const std::u16string text = FormatFixed(aValue, fPrecision, false);
        (void)StrToFloat(text);  // INF and NAN have no edit form
        return ToQString(text);
    } catch (const std::exception&) {
        // Fall through to the control's own message.
    }
    throw ZelExtEditError(InvalidValueMessage(aValue));
}

QString TOrvCustomNumericEdit::FormatValue(bool aDisplay, long double aValue) {
    if (!aDisplay) {
        try {
            QString text = EditText(aValue);
            // Reading back keeps the value and the edit form from drifting apart.
            fValue = NumberOfText(text);
            return text;
        } catch (const ZelExtEditError&) {
            ResetAfterInvalidValue();
            throw;
        }
    }
    try {
        return ToQString(FormatFixed(aValue, fPrecision, fShowKSeps));
    } catch (const std::exception&) {
        // Fall through to the control's own message.
    }
    throw ZelExtEditError(InvalidValueMessage(aValue));
}

std::string TOrvCustomNumericEdit::InvalidValueMessage(long double aValue) {
    return (QLatin1Char('"') + ToQString(FormatGeneral(aValue)) +
            QStringLiteral("\" is not a valid value"))
        .toStdString();
}

void TOrvCustomNumericEdit::ResetAfterInvalidValue() {
    // The error is raised after the control is put right.
    fValue = 0;
    RefreshText();
}

void TOrvCustomNumericEdit::RefreshText() {
    if (fEditMode)
        SetTextIfChanged(FormatValue(false, fValue));
    else
        SetTextIfChanged(FormatValue(true, fValue) + QLatin1Char(' ') + fCurrencyStr);
}

void TOrvCustomNumericEdit::SetTextIfChanged(const QString& s) {
    if (text() != s) setText(s);
}

void TOrvCustomNumericEdit::Update() {
    if (isVisible()) repaint();
    RefreshText();
}

// ---- focus ----------------------------------------------------------------

void TOrvCustomNumericEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // Already in edit mode: the focus comes back after a popup or after the
    // window was inactive, which is no new enter.
    if (fEditMode) return;
    RunHandler([this] { DoEnter(); });
}

void TOrvCustomNumericEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // A context menu or a deactivated window keeps this edit the window's
    // focus widget: a pause, not an exit.
    const Qt::FocusReason reason = e->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) return;
    RunHandler([this] { DoExit(); });
}

bool TOrvCustomNumericEdit::event(QEvent* e) {
    // A focus moved by code while the window was inactive sends this edit no
    // focus-out. The window's activation reaches its children before the focus
    // is handed back: if another widget holds the window's focus by then, the
    // pause is over and this edit has been left.
    if (e->type() == QEvent::WindowActivate && fEditMode && window()->focusWidget() != this) {
        const bool handled = QLineEdit::event(e);
        RunHandler([this] { DoExit(); });
        return handled;
    }
    return QLineEdit::event(e);
}

void TOrvCustomNumericEdit::DoEnter() {
    fEditMode = true;
    RefreshText();
    fOldText = text();
    selectAll();
    if (OnEnter) OnEnter();
}

void TOrvCustomNumericEdit::DoExit() {
    fEditMode = false;
    RefreshText();
    if (OnExit) OnExit();
}

// ---- selection ------------------------------------------------------------

int TOrvCustomNumericEdit::SelStart() const {
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TOrvCustomNumericEdit::setSelStart(int pos) {
    const int len = static_cast<int>(text().size());
    setCursorPosition(pos < 0 ? 0 : (pos > len ? len : pos));
}

int TOrvCustomNumericEdit::SelLength() const {
    return hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
}

void TOrvCustomNumericEdit::setSelLength(int len) {
    const int start = SelStart();
    const int room = static_cast<int>(text().size()) - start;
    len = len < 0 ? 0 : (len > room ? room : len);
    if (len == 0)
        setCursorPosition(start);
    else
        setSelection(start, len);
}

}  // namespace tessik
