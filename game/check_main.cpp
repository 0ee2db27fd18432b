// tazvik-check (in progress).
int main() { return 0; }
