// The type of every thread_local object of the program. A Windows build frees
// a thread's thread_local storage before it runs the thread's thread_local
// destructors, so a destructor there runs on memory that another thread may
// already have been given: per-thread objects must need no destruction.
// Whatever a thread must give back when it ends it holds in a scope of its
// own, or in an object that outlives the thread.
#pragma once

#include <type_traits>

namespace fr {

template <class T>
requires std::is_trivially_destructible_v<T>
using PerThread = T;

}  // namespace fr
