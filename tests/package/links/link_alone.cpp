// Linked with one of the package's libraries taken whole: building is the check.
int main() { return 0; }
