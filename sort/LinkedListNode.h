#pragma once

#include "Object.h"

namespace tessik {

// One node of a TLinkedList. Holds a reference to its element; owns it only
// while OwnsData is true.
template <class T>
class TLinkedListItem : public TObject {
public:
    TLinkedListItem() = default;
    TLinkedListItem(const TLinkedListItem&) = delete;
    TLinkedListItem& operator=(const TLinkedListItem&) = delete;
    ~TLinkedListItem() {
        if (fOwnsData) delete fData;
    }

    TLinkedListItem* Next() const { return fNext; }
    void setNext(TLinkedListItem* v) { fNext = v; }
    TLinkedListItem* Prev() const { return fPrev; }
    void setPrev(TLinkedListItem* v) { fPrev = v; }
    T* Data() const { return fData; }
    void setData(T* v) { fData = v; }
    bool OwnsData() const { return fOwnsData; }
    void setOwnsData(bool v) { fOwnsData = v; }

private:
    TLinkedListItem* fNext = nullptr;
    TLinkedListItem* fPrev = nullptr;
    T* fData = nullptr;
    bool fOwnsData = false;
};

}  // namespace tessik
