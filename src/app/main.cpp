// The game's entry point (placeholder until the desktop backend lands).
int main() { return 0; }
