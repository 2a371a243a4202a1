#pragma once

#include <pthread.h>

// A recursive mutex with priority inheritance. The real-time thread and the
// message thread share a few locks; when the message thread holds one, priority
// inheritance lets it finish at the real-time thread's priority instead of being
// preempted while the real-time thread waits. Usable with std::lock_guard,
// std::unique_lock and std::scoped_lock.
class RecursivePriorityMutex
{
public:
    RecursivePriorityMutex() noexcept
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init (&attributes);
        pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init (&mutex, &attributes);
        pthread_mutexattr_destroy (&attributes);
    }

    ~RecursivePriorityMutex() { pthread_mutex_destroy (&mutex); }

    RecursivePriorityMutex (const RecursivePriorityMutex&) = delete;
    RecursivePriorityMutex& operator= (const RecursivePriorityMutex&) = delete;

    void lock() noexcept            { pthread_mutex_lock (&mutex); }
    void unlock() noexcept          { pthread_mutex_unlock (&mutex); }
    bool try_lock() noexcept        { return pthread_mutex_trylock (&mutex) == 0; }

private:
    pthread_mutex_t mutex;
};
