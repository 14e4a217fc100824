#pragma once

namespace tessik::program {

// Common root of the object model. Deliberately empty and without a vtable:
// a million list nodes and boxed integers derive from it, and every byte counts.
class TObject {};

}  // namespace tessik::program
