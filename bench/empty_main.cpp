// The yardstick of the benchmark: a process that does nothing, compiled and
// linked exactly as ovrixcfg is, so the difference is the tool's own work.
int main() { return 0; }
