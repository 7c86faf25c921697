# The packages the module's libraries link, in one list: the build finds them with kestro_need
# and kestro_need_pkg as it defines them, an installed package's config finds them again for
# the program that links it.
kestro_need(Threads)
kestro_need(OpenSSL 3)
kestro_need(CURL)
kestro_need(SQLite3)
kestro_need(nlohmann_json 3)
kestro_need(glm)
kestro_need(OpenGL COMPONENTS OpenGL EGL)
kestro_need(SDL2)
kestro_need(OpenCV 4.6 COMPONENTS core imgproc features2d calib3d video flann)
kestro_need(JNI COMPONENTS JVM)
kestro_need_pkg(KESTRO_PNG libpng)
kestro_need_pkg(KESTRO_TURBOJPEG libturbojpeg)
kestro_need_pkg(KESTRO_ZIP libzip)
kestro_need_pkg(KESTRO_FF libavformat libavcodec libavutil libswscale)
kestro_need_pkg(KESTRO_EPOXY epoxy)
