// startup-floor: a program that does nothing, linked with the shared
// libraries road-bench loads (the C++ run-time, libm, libgcc_s, zlib, libc).
// startup_bench.py times its whole process beside road-bench's: what any
// C++ program with these libraries costs to start and end on this machine,
// the floor under road-bench's own start, road and exit. Not installed.
int main() { return 0; }
