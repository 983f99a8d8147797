// Keeps the test support library non-empty before the parent-side client exists.
namespace test_support {
int anchor() { return 0; }
}
