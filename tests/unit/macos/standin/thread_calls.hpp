#pragma once
// What the stand-in's thread functions answer, apart from the C names they answer under (pthread.cpp),
// which must not meet the system's own declarations of those names. Includes nothing.

namespace standin {

// Any thread: 1 on the main thread, 0 elsewhere.
int main_thread_answer();

// Any thread: records that the calling thread named itself `name`; the result set for the test.
int thread_named(const char* name);

}  // namespace standin
