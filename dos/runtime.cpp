// The two library functions the compiler may call on its own for block
// copies and clears. Written as plain string instructions so that the
// compiler cannot turn them back into calls to themselves. The program's
// data, stack and extra segment are one segment, so DS:SI and ES:DI reach
// every object.
#include <stddef.h>

extern "C" void* memcpy(void* target, const void* source, size_t count) {
    void* result = target;
    asm volatile("cld\n\trep movsb" : "+D"(target), "+S"(source), "+c"(count) : : "memory");
    return result;
}

extern "C" void* memset(void* target, int value, size_t count) {
    void* result = target;
    asm volatile("cld\n\trep stosb" : "+D"(target), "+c"(count) : "a"(value) : "memory");
    return result;
}
