// A shared library with none of the functions its soname promises.
extern "C" int pallarix_fake_library()
{
    return 0;
}
