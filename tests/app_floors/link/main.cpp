// Linked with every object of the models' library and none of the floors
// above it: its build is the check, so it does nothing when run.
int main() {
  return 0;
}
