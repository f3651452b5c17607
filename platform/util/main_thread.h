#pragma once
// The engine runs its scene, its tasks and most services on one thread, the one that
// runs main(); only the picture decoder's threads and the shop's work beside it. Code
// written for that one thread says so with SHOP_ASSERT_MAIN_THREAD(): in a debug build a
// call from any other thread stops the program with the function's name, which is where
// an unguarded data race would otherwise begin.
namespace platform {

// Whether the calling thread is the one that started the program (the thread that ran
// the static initialisers, i.e. the one that runs main()).
bool onMainThread();
// Reports `where` and aborts.
[[noreturn]] void offMainThread(const char* where);

}  // namespace platform

#ifdef NDEBUG
#define SHOP_ASSERT_MAIN_THREAD() ((void)0)
#else
#define SHOP_ASSERT_MAIN_THREAD() (::platform::onMainThread() ? (void)0 : ::platform::offMainThread(__func__))
#endif
