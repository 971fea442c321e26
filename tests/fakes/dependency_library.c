/* A library that another test library imports, to put in or leave out of the folders searched. */
__declspec(dllexport) int nmclib_test_dependency(void) {
    return 1;
}
