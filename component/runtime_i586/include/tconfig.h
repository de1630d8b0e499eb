/* GCC's host configuration as libgcc's sources see it: target code only. */
#define USED_FOR_TARGET
