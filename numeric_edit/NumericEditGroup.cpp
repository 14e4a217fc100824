/*
 * Keeps edits that share a currency string in numbered groups and passes a new string on to the
 * members. An edit changing its group index looks the number up with IndexOf, adds a group if none
 * matches, then joins it. Groups hold plain pointers, so an edit leaves them in its destructor,
 * without creating a registry for that.
 */
#include "numeric_edit/NumericEditGroup.h"

#include "platform/Exception.h"
#include "numeric_edit/OrvCustomNumericEdit.h"

namespace tessik {

// ---- TExtEditGroup ---------------------------------------------------------

int32_t TExtEditGroup::Add(TOrvCustomNumericEdit* aEdt) {
    aEdt->setCurrencyStr(fCurrStr);
    fItems.append(aEdt);
    return static_cast<int32_t>(fItems.size() - 1);
}

void TExtEditGroup::Remove(TOrvCustomNumericEdit* aEdt) { fItems.removeOne(aEdt); }

void TExtEditGroup::setCurrStr(const QString& s) {
    fCurrStr = s;
    // The member count is taken once; each member ignores an equal string.
    const qsizetype n = fItems.size();
    // The second bound holds if members leave during the loop; one that joins meanwhile gets the
    // new string from Add.
    for (qsizetype i = 0; i < n && i < fItems.size(); ++i) fItems[i]->setCurrencyStr(s);
}

// ---- TGroupData -----------------------------------------------------------

int32_t TGroupData::Add(int32_t aGroupIdx) {
    // Does not look for an existing group with this number; callers ask IndexOf first.
    auto group = std::make_unique<TExtEditGroup>();
    group->setGroupIdx(aGroupIdx);
    fItems.push_back(std::move(group));
    return static_cast<int32_t>(fItems.size() - 1);
}

int32_t TGroupData::IndexOf(int32_t aGroupIdx) const {
    for (std::size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i]->GroupIdx() == aGroupIdx) return static_cast<int32_t>(i);
    return -1;
}

TExtEditGroup* TGroupData::GetGroup(int32_t index) const {
    if (index < 0 || index >= Count()) throw Exception("ExtEdit group index out of bounds");
    return fItems[static_cast<std::size_t>(index)].get();
}

// ---- the registry ---------------------------------------------------------

namespace {

TGroupData* gRegistry = nullptr;

// The module's shut-down step: a registry still alive when the process ends
// is released here.
struct RegistryShutdown {
    ~RegistryShutdown() { ReleaseGroupRegistry(); }
} gRegistryShutdown;

}  // namespace

TGroupData* GroupRegistry() {
    if (gRegistry == nullptr) gRegistry = new TGroupData;
    return gRegistry;
}

TGroupData* ExistingGroupRegistry() { return gRegistry; }

void ReleaseGroupRegistry() {
    delete gRegistry;
    // Edits destroyed later must find null here, not a dangling registry.
    gRegistry = nullptr;
}

}  // namespace tessik
