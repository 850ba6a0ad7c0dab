#pragma once
// Runs fn(0) .. fn(count - 1) on the calling thread and whatever threads of the application's
// pool are free, and returns when all have finished. For the independent pieces of one paint's
// work; fn must not throw. Never waits for a busy pool: pieces no helper takes, the calling
// thread does itself.

#include <functional>

void ParallelFor(int count, const std::function<void(int)>& fn);
