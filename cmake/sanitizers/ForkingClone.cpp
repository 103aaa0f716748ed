// Linked into every program of a ThreadSanitizer build (SORVEL_SANITIZE=thread), and into nothing else.
//
// Qt's QProcess starts a program with clone(CLONE_VM | CLONE_VFORK): until it execs, the child runs in
// the parent's memory. ThreadSanitizer's clone hook runs its after-fork handling in that child, so on
// the parent's own state: the calling thread is left ignoring its locks and the records of the other
// threads are reset. From the first program started on, the reports are false (a lock held by the main
// thread is "not held"), and the real ones drown among them.
//
// This clone gives such a child a copy of the memory, as fork does, and hands the call on to the next
// clone (ThreadSanitizer's hook, then the C library's). The child still holds the parent until it
// execs (CLONE_VFORK stays). Threads (CLONE_THREAD) are started as asked.

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept
{
    // The optional arguments are read whether or not the flags use them, as the C library's clone does.
    va_list optional;
    va_start(optional, arg);
    auto* parentTid = va_arg(optional, pid_t*);
    void* tls = va_arg(optional, void*);
    auto* childTid = va_arg(optional, pid_t*);
    va_end(optional);

    if ((flags & CLONE_VM) != 0 && (flags & CLONE_THREAD) == 0)
        flags &= ~CLONE_VM;

    using Clone = int (*)(int (*)(void*), void*, int, void*, pid_t*, void*, pid_t*);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
