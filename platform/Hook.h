#pragma once

#include <functional>
#include <utility>

namespace tessik {

// A process-wide function that the program or a test may replace: the beep,
// the error reporter, the source of the available memory. Empty stands for
// the default, which the code that calls the hook supplies. Replace hands
// back the function it replaced, so that whoever replaced it can put it back.
template <class Signature>
class Hook {
public:
    using Function = std::function<Signature>;

    Function Replace(Function function) { return std::exchange(fFunction, std::move(function)); }
    const Function& Get() const { return fFunction; }

private:
    Function fFunction;
};

}  // namespace tessik
