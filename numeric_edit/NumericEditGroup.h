#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "object/Object.h"

namespace tessik {

class TOrvCustomNumericEdit;

// A numbered group of numeric edits sharing one currency string. It
// references its members without owning them.
class TExtEditGroup : public program::TObject {
public:
    TExtEditGroup() = default;
    ~TExtEditGroup() = default;

    int32_t Add(TOrvCustomNumericEdit* aEdt);
    void Remove(TOrvCustomNumericEdit* aEdt);

    QString CurrStr() const { return fCurrStr; }
    void setCurrStr(const QString& s);

    int32_t GroupIdx() const { return fGroupIdx; }
    void setGroupIdx(int32_t v) { fGroupIdx = v; }
    const QList<TOrvCustomNumericEdit*>& Items() const { return fItems; }

private:
    QList<TOrvCustomNumericEdit*> fItems;
    int32_t fGroupIdx = 0;
    QString fCurrStr;
};

// The registry of groups; owns them.
class TGroupData : public program::TObject {
public:
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    int32_t Add(int32_t aGroupIdx);
    int32_t IndexOf(int32_t aGroupIdx) const;
    TExtEditGroup* GetGroup(int32_t index) const;  // throws Exception when out of bounds

private:
    std::vector<std::unique_ptr<TExtEditGroup>> fItems;
};

// The process-wide registry, created on first use.
TGroupData* GroupRegistry();
// The registry if it exists, without creating it.
TGroupData* ExistingGroupRegistry();
// Shut-down step: releases the registry (and its groups) if it exists.
void ReleaseGroupRegistry();

}  // namespace tessik
