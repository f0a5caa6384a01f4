/* A file that carries only a version resource: what the service manager is
 * given as the kernel driver in the tests of the real back ends (it starts
 * no driver). */
int zkt_driver_stub(void)
{
    return 0;
}
