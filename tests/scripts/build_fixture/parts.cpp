// One source of the fixture's agent, with a variable it never uses: the
// compiler's warning goes to the build log, not to the screen.
int Parts() {
    int unused = 2;
    return 2;
}
