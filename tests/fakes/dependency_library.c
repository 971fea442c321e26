/* A library that another test library imports, to put in or leave out of the folders searched.
 * Built with WITH_LATER_FUNCTION it exports one function more, which an older copy lacks. */
__declspec(dllexport) int nmclib_test_dependency(void) {
    return 1;
}

#ifdef WITH_LATER_FUNCTION
__declspec(dllexport) int nmclib_test_later_function(void) {
    return 2;
}
#endif
