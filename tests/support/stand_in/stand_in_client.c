/* A library that is not the client library: it has none of its entry points. */
int stand_in_client_marker(void) {
    return 42;
}
