"""The pointer on the clock and on its tray icon: dragging, the popup menu,
bringing the clock to the front, the size buttons, always on top, and a
transparent label over a background picture."""

import pytest

import clockdriver as cd
import harness


class TestPointer:
    pytestmark = pytest.mark.desktop(accessibility=True)

    def test_drag_moves_window_by_pointer_distance_and_stores_snapshot(self, desktop, subtests, start_clock):
        h = desktop
        clock, wid = start_clock()
        g = h.window_geometry(wid)
        with subtests.test(grab="background, middle button"):
            x0, y0 = g.x + cd.BACKGROUND_BIG[0], g.y + cd.BACKGROUND_BIG[1]
            cd.drag(h, x0, y0, x0 + 100, y0 + 50, button=2)
            cd.settle(h, clock.pid, wid)
            assert h.window_geometry(wid) == g
            # The release of any button stores the snapshot.
            assert cd.stored_keys(h.settings()) == cd.default_snapshot(*g.pos)
        # (what is grabbed, window-relative grab point, where the window should
        # go); each drag starts where the last one left the window.
        cases = [
            ("background", cd.BACKGROUND_BIG, (123, 67)),
            ("Label1", (20, 12), (63, 112)),
            ("Label2", (165, 20), (263, 82)),
            ("background, beyond the left edge", (250, 60), (-137, 92)),
        ]
        for what, grab, target in cases:
            with subtests.test(grab=what):
                g = h.window_geometry(wid)
                delta = (target[0] - g.x, target[1] - g.y)
                (wx, wy), (px, py) = cd.left_drag(h, wid, grab, delta, steps=8)
                # The point grabbed once the drag was under way stays under the pointer.
                px1, py1 = g.x + grab[0] + delta[0], g.y + grab[1] + delta[1]
                pos = (wx + px1 - px, wy + py1 - py)
                cd.wait_geometry(h, wid, pos=pos, size=cd.BIG_SIZE)
                cd.settle(h, clock.pid, wid)
                assert h.window_geometry(wid).pos == pos
                assert cd.stored_keys(h.settings()) == cd.default_snapshot(*pos)

    def test_right_click_opens_menu_at_pointer(self, desktop, subtests, start_clock):
        h = desktop
        clock, wid = start_clock()
        icon = h.wait_tray_icons(1, pid=clock.pid)[0]
        cases = [
            ("background", cd.at(h, wid, *cd.BACKGROUND_BIG), 0),
            ("Label1", cd.at(h, wid, 60, 20), 0),
            ("Label2", cd.at(h, wid, 165, 25), 0),
            ("tray icon", icon.center, cd.MENU_TOP_LEFT_ABOVE_TRAY),
        ]
        for where, (x, y), above in cases:
            with subtests.test(where=where):
                menu, g = cd.open_menu(h, clock.pid, x, y)
                assert g.pos == (x, y - above)
                assert h.wm_class(menu)[0] == "pikora"
                h.key("Escape")
                cd.wait_no_popup(h, clock.pid)
                assert h.window_geometry(wid).pos == (0, 0)

    def test_tray_left_click_brings_clock_to_front_and_not_on_top(self, desktop, subtests, start_clock):
        h = desktop
        clock, wid = start_clock()
        icon = h.wait_tray_icons(1, pid=clock.pid)[0]
        point = cd.BACKGROUND_BIG

        def face_shown():
            return cd.window_pixels(h, wid, [point])[point] == cd.FACE_RGB

        h.start(["xmessage", "-geometry", "400x300+0+0", "-title", "cover", "cover"])
        cover = h.find_window(name="cover")
        h.x(["xdotool", "windowmove", "--sync", str(cover), "0", "0"])
        # Whether the clock comes forward depends on the order in which the window
        # manager takes its requests: a few rounds show a fault that is not certain.
        for round_ in range(1, 4):
            with subtests.test(round=round_):
                # The other window is active and covers the clock.
                h.activate(cover)
                harness.wait_for(lambda: cd.is_above(h, cover, wid) and not face_shown(),
                                 timeout=10, message="the other window to cover the clock")
                # Successive rounds click 12 px apart: two quick clicks on one
                # spot would make a double click.
                cd.click(h, icon.center[0] + (6 if round_ % 2 else -6), icon.center[1])
                try:
                    harness.wait_for(lambda: cd.is_above(h, wid, cover) and face_shown(),
                                     timeout=10, message="the clock in front of the other window")
                except TimeoutError as e:
                    pytest.fail(f"{e}; stacking {[hex(w) for w in cd.stacking(h)]}, clock {wid:#x}, "
                              f"active {h.active_window() or 0:#x}")
                assert h.window_geometry(wid).pos == (0, 0)
                # An ordinary window again: the next round's activation covers it.
                assert "_NET_WM_STATE_ABOVE" not in h.wm_state(wid)
                assert "_NET_WM_STATE_SKIP_TASKBAR" in h.wm_state(wid)

    def test_size_buttons_keep_corner_and_store_only_height_and_width(self, desktop, subtests, start_clock):
        h = desktop
        h.write_settings("[DspPoint]\nLeft=3000\nTop=1500\n")
        clock, wid = start_clock()
        cd.wait_geometry(h, wid, pos=(200, 100), size=cd.BIG_SIZE)
        cases = [
            ("小", cd.PICTURE2_CENTER, cd.SMALL_SIZE, cd.SMALL_TWIPS),
            ("大", cd.PICTURE1_CENTER, cd.BIG_SIZE, cd.BIG_TWIPS),
            ("小", cd.PICTURE2_CENTER, cd.SMALL_SIZE, cd.SMALL_TWIPS),
        ]
        for button, center, size, stored in cases:
            with subtests.test(button=button, size=size):
                cd.click(h, *cd.at(h, wid, *center))
                g = cd.wait_geometry(h, wid, size=size)
                cd.settle(h, clock.pid, wid)
                assert h.window_geometry(wid) == g
                assert g.pos == (200, 100)
                assert cd.stored_keys(h.settings()) == {"DspPoint": {"Left": "3000", "Top": "1500", **stored}}

    def test_date_button_press_moves_nothing_opens_nothing_stores_nothing(self, desktop, subtests, start_clock):
        h = desktop
        h.write_settings("[DspPoint]\nLeft=4500\nTop=3000\n")
        clock, wid = start_clock()
        cd.wait_geometry(h, wid, pos=(300, 200), size=cd.BIG_SIZE)
        # A drag of the face first, whose anchor a press on the button must not take up.
        cd.left_drag(h, wid, cd.BACKGROUND_BIG, (40, 30))
        cd.settle(h, clock.pid, wid)
        g = h.window_geometry(wid)
        left, top = str(g.x * cd.TWIPS_PER_PIXEL), str(g.y * cd.TWIPS_PER_PIXEL)
        # Only the place: a snapshot would add the other sixteen keys. The clock
        # reads the file anew at each write.
        staged = h.settings_path.with_name("staged.ini")
        staged.write_text(f"[DspPoint]\nLeft={left}\nTop={top}\n", encoding="utf-8")
        staged.replace(h.settings_path)
        # Where the button is released: on it, on the face beside it, off the window.
        places = [("on the button", (0, 0)), ("on the face", (120, 50)), ("off the window", (-60, -40))]
        sizes = [(cd.PICTURE2_CENTER, cd.SMALL_SIZE, cd.SMALL_TWIPS), (cd.PICTURE1_CENTER, cd.BIG_SIZE, cd.BIG_TWIPS)]
        round_ = 0
        for button in (1, 2, 3):
            for where, offset in places:
                with subtests.test(button=button, released=where):
                    x0, y0 = cd.at(h, wid, *cd.COMMAND1_CENTER)
                    if offset == (0, 0):
                        cd.click(h, x0, y0, button=button)
                    else:
                        cd.drag(h, x0, y0, x0 + offset[0], y0 + offset[1], button=button)
                    # A size button's click comes after the press: once the window has its
                    # size, the press has been handled. An open menu would take that click.
                    center, size, stored = sizes[round_ % 2]
                    round_ += 1
                    cd.click(h, *cd.at(h, wid, *center))
                    cd.wait_geometry(h, wid, size=size)
                    assert not cd.popups(h, clock.pid), "a menu opened"
                    assert h.window_geometry(wid).pos == g.pos
                    assert cd.stored_keys(h.settings()) == {"DspPoint": {"Left": left, "Top": top, **stored}}

    def test_always_on_top_toggles_on_the_same_window(self, desktop, subtests, start_clock):
        h = desktop
        focus = cd.FocusWatcher(h)
        for initially in (False, True):
            with subtests.test(stored_at_start=initially):
                h.write_settings(f"[DspPoint]\nLeft=4500\nTop=3000\nTemae={initially}\n")
                clock, wid = start_clock()
                g = cd.wait_geometry(h, wid, pos=(300, 200), size=cd.BIG_SIZE)
                on = initially
                for _ in range(2):
                    assert ("_NET_WM_STATE_ABOVE" in h.wm_state(wid)) == on
                    assert "_NET_WM_STATE_SKIP_TASKBAR" in h.wm_state(wid)
                    assert h.taskbar_entries() == 0, "the clock has a task button"
                    cd.choose(h, focus, clock.pid, wid, "常に手前に表示")
                    on = not on
                    harness.wait_for(
                        lambda: ("_NET_WM_STATE_ABOVE" in h.wm_state(wid)) == on,
                        timeout=10, message=f"_NET_WM_STATE_ABOVE {'set' if on else 'cleared'}")
                    cd.settle(h, clock.pid, wid)   # the command has stored the snapshot
                    assert h.windows(pid=clock.pid, cls="pikora") == [wid]
                    assert h.window_geometry(wid) == g
                    assert cd.stored_keys(h.settings()) == cd.default_snapshot(300, 200, temae=on)
                assert "_NET_WM_STATE_SKIP_TASKBAR" in h.wm_state(wid)
                clock.stop()

    def test_transparent_label_shows_background_picture(self, desktop, start_clock):
        h = desktop
        blue = (0x20, 0x60, 0xC0)
        picture = cd.write_bmp(h.tmp / "写真 フォルダ" / "背景 画像.bmp", 300, 130, blue)
        h.write_settings(f"[Form]\nPic={picture}\n\n[form]\nBackStyle=0\nBorderStyle=0\n")
        clock, wid = start_clock()
        label1 = cd.LABEL1_RECT

        def time_drawn_on_picture():
            # The picture comes from the media helper after the first time.
            x, y, width, height = label1
            shot = h.grab_window(wid)
            area = shot.crop((x, y, x + width, y + height))
            return (harness.count_near(area, (0xFF, 0x00, 0xFF), 60) > 30
                    and shot.getpixel(cd.BACKGROUND_BIG) == blue)
        harness.wait_for(time_drawn_on_picture, timeout=10, message="the time drawn on the picture")
        corners1 = cd.inset_corners(label1, 2)
        corners2 = cd.inset_corners(cd.LABEL2_RECT, 3)
        pixels = cd.window_pixels(h, wid, corners1 + corners2 + [cd.BACKGROUND_BIG])
        see_through = corners1 + [cd.BACKGROUND_BIG]
        assert {p: pixels[p] for p in see_through} == {p: blue for p in see_through}, \
            "Label1 or the face does not show the picture"
        assert {p: pixels[p] for p in corners2} == {p: cd.BLACK for p in corners2}, \
            "Label2 is not opaque black"
