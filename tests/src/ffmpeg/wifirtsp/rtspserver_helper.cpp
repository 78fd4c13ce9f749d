/* Test RTSP server: MJPEG test pattern over RTP/UDP at rtsp://127.0.0.1:<port>/cam.
   Prints the port on its first output line and serves until killed. */

#include <cstdio>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

// Builds one shared test stream at /cam, binds the server to a free loopback port and then runs
// the GLib main loop, which serves the clients. The port is known only after attaching, so attach,
// print and loop keep this order.
int main(int argc, char *argv[])
{
    gst_init(&argc, &argv);
    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    GstRTSPServer *server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, "127.0.0.1");
    gst_rtsp_server_set_service(server, "0");
    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(
        factory,
        "( videotestsrc is-live=true ! video/x-raw,format=I420,width=320,height=240,framerate=15/1 "
        "! jpegenc ! rtpjpegpay name=pay0 pt=26 )");
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_UDP);
    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(server);
    // The mount points take ownership of the factory.
    gst_rtsp_mount_points_add_factory(mounts, "/cam", factory);
    g_object_unref(mounts);
    if (gst_rtsp_server_attach(server, nullptr) == 0)
        return 1;
    printf("%d\n", gst_rtsp_server_get_bound_port(server));
    // Stdout on a pipe is block buffered, and the loop does not return to flush it.
    fflush(stdout);
    g_main_loop_run(loop);
    return 0;
}
