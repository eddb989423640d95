// The coroutine names the routines use: <coroutine> where the C++ library has it, else its experimental form.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
// The browser toolchain's C++ library only has the pre-standard header; its types serve under the std names.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
