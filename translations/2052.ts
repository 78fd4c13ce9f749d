<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CapturePage</name>
    <message>
        <source>Waiting for the camera&apos;s picture...</source>
        <translation>正在等待相机的画面……</translation>
    </message>
    <message>
        <source>The camera sent no picture, so none was taken. Check the camera, then take the picture again.</source>
        <translation>相机没有送来画面，因此未拍摄。请检查相机，然后重新拍摄。</translation>
    </message>
    <message>
        <source>No page was found in the picture, so none was saved. Lay the whole page inside the picture on a desk it stands out from, or choose the whole picture or an area by hand, and capture again.</source>
        <translation>画面中未找到页面，因此未保存。请将整页放在画面内、与桌面对比分明的地方，或改选整个画面或手动框选区域，然后重新拍摄。</translation>
    </message>
    <message>
        <source>No device found, please verify the connection of the device...</source>
        <translation>未找到设备，请检查设备连接……</translation>
    </message>
    <message>
        <source>PDF file saved successfully!</source>
        <translation>PDF 文件保存成功！</translation>
    </message>
    <message>
        <source>Failed to set the parameter of the device, please verify the device...</source>
        <translation>设置设备参数失败，请检查设备……</translation>
    </message>
    <message>
        <source>The camera could not be opened. Check its cable and that it is switched on.
Trying again every 3 seconds...</source>
        <translation>无法打开摄像头。请检查连接线以及摄像头是否已开启。
每 3 秒重试一次……</translation>
    </message>
    <message>
        <source>The camera is in use by another program. Close that program to use the camera here.
Trying again every 3 seconds...</source>
        <translation>摄像头正被其他程序占用。关闭该程序后即可在此使用。
每 3 秒重试一次……</translation>
    </message>
    <message>
        <source>The camera stopped sending pictures, so no picture can be taken.
Plug it in again, or switch to another page and back.</source>
        <translation>摄像头已停止发送画面，无法拍照。
请重新插入摄像头，或切换到其他页面后再返回。</translation>
    </message>
</context>
<context>
    <name>IAutoPreviewFrame</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Rescan</source>
        <translation>重新扫描</translation>
    </message>
</context>
<context>
    <name>IBackupFrame</name>
    <message>
        <source>File backup</source>
        <translation>文件备份</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>备份</translation>
    </message>
    <message>
        <source>No backup</source>
        <translation>不备份</translation>
    </message>
    <message>
        <source>Default selection, don&apos;t ask next time</source>
        <translation>默认选择，下次不再询问</translation>
    </message>
    <message>
        <source>Do I need to back up the original image before editing?</source>
        <translation>编辑前是否需要备份原图？</translation>
    </message>
    <message>
        <source>Backup Settings: Global Settings &gt; General &gt; Picture Editing Settings</source>
        <translation>备份设置：全局设置 &gt; 常规 &gt; 图片编辑设置</translation>
    </message>
</context>
<context>
    <name>IBarcodeFrame</name>
    <message>
        <source>Barcode recognition results</source>
        <translation>条码识别结果</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>复制到剪贴板</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>The barcode content has been saved to barcode.csv</source>
        <translation>条码内容已保存到 barcode.csv</translation>
    </message>
</context>
<context>
    <name>IBatchFrame</name>
    <message>
        <source>These pictures have 16 bits per colour, and the colour mode saves them with 8 bits:
%1
Apply anyway?</source>
        <translation>这些图片每种颜色有 16 位，而颜色模式会以 8 位保存它们：
%1
仍要应用吗？</translation>
    </message>
    <message>
        <source>These pictures have 16 bits per colour, and Colour Balance saves them with 8 bits:
%1
Apply anyway?</source>
        <translation>这些图片每个颜色为 16 位，色彩平衡会以 8 位保存它们：
%1
仍然应用吗？</translation>
    </message>
    <message>
        <source>Document Output</source>
        <translation>文档输出</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
    <message>
        <source>Please select the list file on the left first</source>
        <translation>请先选择左侧列表中的文件</translation>
    </message>
    <message>
        <source>The crop margins leave nothing of %1.</source>
        <translation>裁剪边距使 %1 没有剩余内容。</translation>
    </message>
    <message>
        <source>The width %1 mm is outside 100 to 500 mm.</source>
        <translation>宽度 %1 毫米超出 100 至 500 毫米的范围。</translation>
    </message>
    <message>
        <source>The height %1 mm is outside 100 to 500 mm.</source>
        <translation>高度 %1 毫米超出 100 至 500 毫米的范围。</translation>
    </message>
    <message>
        <source>The storage location is not allowed to be the same as the current file!</source>
        <translation>存储位置不能与当前文件所在位置相同！</translation>
    </message>
    <message>
        <source>Cancelling</source>
        <translation>正在取消</translation>
    </message>
    <message>
        <source>File Processing Done</source>
        <translation>文件处理完成</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1: the picture cannot be read</source>
        <translation>%1：无法读取图片</translation>
    </message>
    <message>
        <source>%1: no result was made</source>
        <translation>%1：未生成结果</translation>
    </message>
    <message>
        <source>These pictures were left unchanged:
%1</source>
        <translation>以下图片未被修改：
%1</translation>
    </message>
    <message>
        <source>The processed pictures are kept in %1</source>
        <translation>处理后的图片保存在 %1</translation>
    </message>
</context>
<context>
    <name>IBoardToolBar</name>
    <message>
        <source>Back</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移动</translation>
    </message>
    <message>
        <source>Pencil</source>
        <translation>画笔</translation>
    </message>
    <message>
        <source>Flash pen</source>
        <translation>闪烁笔</translation>
    </message>
    <message>
        <source>Graphics</source>
        <translation>图形</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文本</translation>
    </message>
    <message>
        <source>Eraser</source>
        <translation>橡皮擦</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>Thickness</source>
        <translation>粗细</translation>
    </message>
    <message>
        <source>Transparency</source>
        <translation>透明度</translation>
    </message>
</context>
<context>
    <name>ICameraElementFrame</name>
    <message>
        <source>Lock</source>
        <translation>锁定</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
</context>
<context>
    <name>ICameraSettingFrame</name>
    <message>
        <source>Camera settings</source>
        <translation>摄像头设置</translation>
    </message>
    <message>
        <source>Restore default</source>
        <translation>恢复默认</translation>
    </message>
    <message>
        <source>Focus:</source>
        <translation>对焦：</translation>
    </message>
    <message>
        <source>Exposure:</source>
        <translation>曝光：</translation>
    </message>
    <message>
        <source>Brightness:</source>
        <translation>亮度：</translation>
    </message>
    <message>
        <source>Contrast:</source>
        <translation>对比度：</translation>
    </message>
    <message>
        <source>Saturation:</source>
        <translation>饱和度：</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Camera:</source>
        <translation>摄像头：</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>分辨率：</translation>
    </message>
    <message>
        <source>Rotate:</source>
        <translation>旋转：</translation>
    </message>
    <message>
        <source>Flip:</source>
        <translation>翻转：</translation>
    </message>
    <message>
        <source>Scale:</source>
        <translation>缩放：</translation>
    </message>
    <message>
        <source>Left rotation</source>
        <translation>向左旋转</translation>
    </message>
    <message>
        <source>Right rotation</source>
        <translation>向右旋转</translation>
    </message>
    <message>
        <source>Y-axis mirror</source>
        <translation>Y 轴镜像</translation>
    </message>
    <message>
        <source>X-axis mirror</source>
        <translation>X 轴镜像</translation>
    </message>
    <message>
        <source>Zoom-in</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom-out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>复位</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>彩色</translation>
    </message>
    <message>
        <source>B&amp;W</source>
        <translation>黑白</translation>
    </message>
    <message>
        <source>Grey</source>
        <translation>灰度</translation>
    </message>
    <message>
        <source>Photo Mode:</source>
        <translation>拍照模式：</translation>
    </message>
</context>
<context>
    <name>ICaptureFrame</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>选择</translation>
    </message>
</context>
<context>
    <name>ICaptureWidget</name>
    <message>
        <source>Set baseline:</source>
        <translation>设置基准线：</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>上</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>下</translation>
    </message>
    <message>
        <source>Cutting method:</source>
        <translation>裁剪方式：</translation>
    </message>
    <message>
        <source>Leave blank</source>
        <translation>留白</translation>
    </message>
    <message>
        <source>Cut off</source>
        <translation>裁掉</translation>
    </message>
    <message>
        <source>Note:</source>
        <translation>说明：</translation>
    </message>
    <message>
        <source>This flag is used to crop all selected images</source>
        <translation>此标志用于裁剪所有选中的图片</translation>
    </message>
    <message>
        <source>This dotted line indicates that it is only used to crop the current image</source>
        <translation>此虚线表示仅用于裁剪当前图片</translation>
    </message>
</context>
<context>
    <name>IColorDialog</name>
    <message>
        <source>Select color</source>
        <translation>选择颜色</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>IColorFrame</name>
    <message>
        <source>Red</source>
        <translation>红色</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>绿色</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>蓝色</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>黄色</translation>
    </message>
    <message>
        <source>Pink</source>
        <translation>粉色</translation>
    </message>
    <message>
        <source>Cyan</source>
        <translation>青色</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>黑色</translation>
    </message>
    <message>
        <source>White</source>
        <translation>白色</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
</context>
<context>
    <name>IColorPalette</name>
    <message>
        <source>Red</source>
        <translation>红色</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>绿色</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>黄色</translation>
    </message>
    <message>
        <source>Pink</source>
        <translation>粉色</translation>
    </message>
    <message>
        <source>Cyan</source>
        <translation>青色</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>黑色</translation>
    </message>
    <message>
        <source>White</source>
        <translation>白色</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
</context>
<context>
    <name>ICommonTextElementFrame</name>
    <message>
        <source>Lock</source>
        <translation>锁定</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
</context>
<context>
    <name>ICompareWidget</name>
    <message>
        <source>Import File</source>
        <translation>导入文件</translation>
    </message>
</context>
<context>
    <name>IConfigureService</name>
    <message>
        <source>These settings could not be used and were replaced:
%1</source>
        <translation>以下设置无法使用，已被替换：
%1</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; is not a valid folder; &quot;%2&quot; is used instead.</source>
        <translation>文件夹“%1”无效，已改用“%2”。</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be created; &quot;%2&quot; is used instead.</source>
        <translation>无法创建文件夹“%1”，已改用“%2”。</translation>
    </message>
    <message>
        <source>The folder &quot;%1&quot; cannot be written; &quot;%2&quot; is used instead.</source>
        <translation>文件夹“%1”无法写入，已改用“%2”。</translation>
    </message>
    <message>
        <source>The settings file could not be read completely; the old settings are kept in &quot;%1&quot;.</source>
        <translation>设置文件未能完整读取，旧设置保存在“%1”。</translation>
    </message>
    <message>
        <source>Settings cannot be saved to &quot;%1&quot;; changes are lost when Pallarix closes.</source>
        <translation>设置无法保存到“%1”，关闭 Pallarix 后更改将丢失。</translation>
    </message>
</context>
<context>
    <name>IContinuousCameraFrame</name>
    <message>
        <source>Continuous shooting</source>
        <translation>连拍</translation>
    </message>
    <message>
        <source>Composite PDF file and exit</source>
        <translation>合成 PDF 文件并退出</translation>
    </message>
    <message>
        <source>Exit continuous</source>
        <translation>退出连拍</translation>
    </message>
    <message>
        <source>A total of continuous</source>
        <translation>本次连拍共</translation>
    </message>
    <message>
        <source>pictures</source>
        <translation>张图片</translation>
    </message>
    <message>
        <source>Determine if a pdf file needs to be composited</source>
        <translation>是否需要合成 PDF 文件</translation>
    </message>
    <message>
        <source>Or just exit continuous mode!</source>
        <translation>或直接退出连拍模式！</translation>
    </message>
</context>
<context>
    <name>IContinuousCameraSettingFrame</name>
    <message>
        <source>Continuous settings</source>
        <translation>连拍设置</translation>
    </message>
    <message>
        <source>Continuous Number:</source>
        <translation>连拍张数：</translation>
    </message>
    <message>
        <source>Time interval:</source>
        <translation>时间间隔：</translation>
    </message>
    <message>
        <source>Start continuous</source>
        <translation>开始连拍</translation>
    </message>
    <message>
        <source>Please enter quantity and interval</source>
        <translation>请输入张数和间隔</translation>
    </message>
</context>
<context>
    <name>IDoccamera</name>
    <message>
        <source>Document</source>
        <translation>文档</translation>
    </message>
    <message>
        <source>Certificate</source>
        <translation>证件</translation>
    </message>
    <message>
        <source>Take Pictures</source>
        <translation>拍照</translation>
    </message>
    <message>
        <source>See more features</source>
        <translation>查看更多功能</translation>
    </message>
    <message>
        <source>Continuous shooting</source>
        <translation>连拍</translation>
    </message>
    <message>
        <source>Screen Recording</source>
        <translation>录屏</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>No image is generated after processing...</source>
        <translation>处理后未生成图片……</translation>
    </message>
    <message>
        <source>Barcode recognition failed...</source>
        <translation>条码识别失败……</translation>
    </message>
    <message>
        <source>ID card read failed...</source>
        <translation>身份证读取失败……</translation>
    </message>
    <message>
        <source>Stop continuous shooting</source>
        <translation>停止连拍</translation>
    </message>
    <message>
        <source>Pause continuous shooting</source>
        <translation>暂停连拍</translation>
    </message>
    <message>
        <source>Resume continuous shooting</source>
        <translation>继续连拍</translation>
    </message>
    <message>
        <source>You are in continuous shooting mode</source>
        <translation>您已进入连拍模式</translation>
    </message>
    <message>
        <source>Stop screen recording</source>
        <translation>停止录屏</translation>
    </message>
    <message>
        <source>Pause screen recording</source>
        <translation>暂停录屏</translation>
    </message>
    <message>
        <source>Resume screen recording</source>
        <translation>继续录屏</translation>
    </message>
    <message>
        <source>You are in screen recording mode</source>
        <translation>您已进入录屏模式</translation>
    </message>
</context>
<context>
    <name>IDoccameraLeftbar</name>
    <message>
        <source>Original image</source>
        <translation>原图</translation>
    </message>
    <message>
        <source>Auto edging</source>
        <translation>自动裁边</translation>
    </message>
    <message>
        <source>Manual mode</source>
        <translation>手动模式</translation>
    </message>
    <message>
        <source>Auto focus</source>
        <translation>自动对焦</translation>
    </message>
    <message>
        <source>Image calibration</source>
        <translation>图像校正</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>旋转</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>复位</translation>
    </message>
    <message>
        <source>OCR</source>
        <translation>文字识别</translation>
    </message>
    <message>
        <source>Text recognition of the document under the camera</source>
        <translation>识别镜头下文档的文字</translation>
    </message>
</context>
<context>
    <name>IDoccameraList</name>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Invert</source>
        <translation>反选</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>The barcode could not be saved to barcode.csv: %1</source>
        <translation>条码无法保存到 barcode.csv：%1</translation>
    </message>
    <message>
        <source>Are you sure to delete the selected file?</source>
        <translation>确定删除所选文件吗？</translation>
    </message>
</context>
<context>
    <name>IDoccameraPopupbar</name>
    <message>
        <source>Color</source>
        <translation>彩色</translation>
    </message>
    <message>
        <source>Stamp</source>
        <translation>印章</translation>
    </message>
    <message>
        <source>Black and white</source>
        <translation>黑白</translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation>灰度</translation>
    </message>
    <message>
        <source>Remove black borders</source>
        <translation>去黑边</translation>
    </message>
    <message>
        <source>Remove background color</source>
        <translation>去底色</translation>
    </message>
    <message>
        <source>Barcode&amp;QR code</source>
        <translation>条码与二维码</translation>
    </message>
</context>
<context>
    <name>IDocument</name>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>These exports were not finished when the program stopped:
%1
They were not made, and a file that already had the name is unchanged. Please export them again.</source>
        <translation>程序停止时以下导出尚未完成：
%1
这些文件没有生成，已有的同名文件保持不变。请重新导出。</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this file?
It is moved to the trash, from where it can be restored.</source>
        <translation>确定要删除此文件吗？
它将被移到回收站，可以从那里恢复。</translation>
    </message>
    <message numerus="yes">
        <source>Are you sure you want to delete these %n files?
They are moved to the trash, from where they can be restored.</source>
        <translation>
            <numerusform>确定要删除这 %n 个文件吗？
它们将被移到回收站，可以从那里恢复。</numerusform>
        </translation>
    </message>
    <message>
        <source>These files could not be moved to the trash, as there is no trash for their folder:
%1
Delete them for good? This cannot be undone.</source>
        <translation>这些文件无法移到回收站，因为其所在文件夹没有回收站：
%1
要永久删除它们吗？此操作无法撤消。</translation>
    </message>
    <message>
        <source>Import File</source>
        <translation>导入文件</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this file?</source>
        <translation>确定要删除此文件吗？</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>添加文件</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Delete Files</source>
        <translation>删除文件</translation>
    </message>
    <message>
        <source>Check All/Inverse</source>
        <translation>全选/反选</translation>
    </message>
    <message>
        <source>Check Left All/Inverse</source>
        <translation>左页全选/反选</translation>
    </message>
    <message>
        <source>Check Right All/Inverse</source>
        <translation>右页全选/反选</translation>
    </message>
    <message>
        <source>Files List</source>
        <translation>文件列表</translation>
    </message>
    <message>
        <source>Books List</source>
        <translation>书籍列表</translation>
    </message>
    <message>
        <source>Please select the list file on the left first</source>
        <translation>请先选择左侧列表中的文件</translation>
    </message>
    <message>
        <source>These files could not be deleted: %1</source>
        <translation>以下文件无法删除：%1</translation>
    </message>
    <message>
        <source>The originals could not be backed up, nothing was edited.
%1</source>
        <translation>原图无法备份，未做任何编辑。
%1</translation>
    </message>
    <message>
        <source>Backing up the originals...</source>
        <translation>正在备份原图……</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>%1 already has %2 insertions: no more can be added</source>
        <translation>%1 已有 %2 个插入页，无法再添加</translation>
    </message>
    <message>
        <source>%1 is not a readable picture</source>
        <translation>%1 不是可读取的图片</translation>
    </message>
    <message>
        <source>%1 already exists: the picture was not replaced</source>
        <translation>%1 已存在，图片未被替换</translation>
    </message>
    <message>
        <source>The picture was not replaced: %1</source>
        <translation>图片未被替换：%1</translation>
    </message>
    <message>
        <source>%1 could not be deleted</source>
        <translation>%1 无法删除</translation>
    </message>
    <message>
        <source>%1: not a readable picture</source>
        <translation>%1：不是可读取的图片</translation>
    </message>
    <message>
        <source>%1: all %2 insertion numbers are taken</source>
        <translation>%1：全部 %2 个插入编号均已占用</translation>
    </message>
    <message>
        <source>Not inserted:
%1</source>
        <translation>未插入：
%1</translation>
    </message>
    <message>
        <source>Batch Print</source>
        <translation>批量打印</translation>
    </message>
    <message>
        <source>Printing %1 of %2</source>
        <translation>正在打印第 %1 张，共 %2 张</translation>
    </message>
    <message numerus="yes">
        <source>A batch edit was interrupted and left %n processed picture(s) in %1.
Apply them over their original files? Cancel discards them.</source>
        <translation>
            <numerusform>上次批量编辑被中断，在 %1 中留下了 %n 张处理后的图片。
是否用它们替换原文件？取消将丢弃它们。</numerusform>
        </translation>
    </message>
    <message>
        <source>The processed pictures were applied.</source>
        <translation>处理后的图片已应用。</translation>
    </message>
    <message>
        <source>These pictures were left unchanged:
%1
The processed pictures are kept in %2</source>
        <translation>以下图片未被修改：
%1
处理后的图片保存在 %2</translation>
    </message>
    <message>
        <source>%1 no longer exists.</source>
        <translation>%1 已不存在。</translation>
    </message>
    <message>
        <source>%1 is too large to be shown.</source>
        <translation>%1 太大，无法显示。</translation>
    </message>
    <message>
        <source>%1 is incomplete and cannot be shown.</source>
        <translation>%1 不完整，无法显示。</translation>
    </message>
    <message>
        <source>%1 cannot be read.</source>
        <translation>无法读取 %1。</translation>
    </message>
    <message>
        <source>%1 is not a picture file.</source>
        <translation>%1 不是图片文件。</translation>
    </message>
    <message>
        <source>These are not picture files and were not imported: %1</source>
        <translation>以下不是图片文件，未导入：%1</translation>
    </message>
    <message numerus="yes">
        <source>Are you sure you want to delete these %n files?</source>
        <translation>
            <numerusform>确定要删除这 %n 个文件吗？</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>IDocumentBottomBar</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>上一个</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一个</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>IDocumentOutput</name>
    <message>
        <source>The folder could not be opened: no file manager is available.
%1</source>
        <translation>无法打开文件夹：没有可用的文件管理器。
%1</translation>
    </message>
</context>
<context>
    <name>IDocumentRightBar</name>
    <message>
        <source>Scan</source>
        <translation>扫描</translation>
    </message>
</context>
<context>
    <name>IDocumentTopBar</name>
    <message>
        <source>Document Output</source>
        <translation>文档输出</translation>
    </message>
    <message>
        <source>Color Mode</source>
        <translation>色彩模式</translation>
    </message>
    <message>
        <source>Document Cropping</source>
        <translation>文档裁剪</translation>
    </message>
    <message>
        <source>Document Rotation</source>
        <translation>文档旋转</translation>
    </message>
    <message>
        <source>Color Balance</source>
        <translation>色彩平衡</translation>
    </message>
    <message>
        <source>Unified Size</source>
        <translation>统一尺寸</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>The backup is successful, check the backup directory</source>
        <translation>备份成功，查看备份目录</translation>
    </message>
</context>
<context>
    <name>IEditTitle</name>
    <message>
        <source>Website</source>
        <translation>官网</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Book Scanner</source>
        <translation>书籍扫描仪</translation>
    </message>
    <message>
        <source>File Processing</source>
        <translation>文件处理</translation>
    </message>
    <message>
        <source>Document Camera</source>
        <translation>实物展台</translation>
    </message>
    <message>
        <source>Camera Scanner</source>
        <translation>高拍仪</translation>
    </message>
    <message>
        <source>Screen recording mode</source>
        <translation>录屏模式</translation>
    </message>
    <message>
        <source>Continuous shooting mode</source>
        <translation>连拍模式</translation>
    </message>
    <message>
        <source>Timelapse mode</source>
        <translation>延时摄影模式</translation>
    </message>
    <message>
        <source>Automatic scanning mode</source>
        <translation>自动扫描模式</translation>
    </message>
</context>
<context>
    <name>IEraseFrame</name>
    <message>
        <source>Eraser:</source>
        <translation>橡皮擦：</translation>
    </message>
</context>
<context>
    <name>IFigureFrame</name>
    <message>
        <source>Straight line</source>
        <translation>直线</translation>
    </message>
    <message>
        <source>Arrow line</source>
        <translation>箭头</translation>
    </message>
    <message>
        <source>Circle</source>
        <translation>圆形</translation>
    </message>
    <message>
        <source>Oval</source>
        <translation>椭圆</translation>
    </message>
    <message>
        <source>Triangle</source>
        <translation>三角形</translation>
    </message>
    <message>
        <source>Rectangle</source>
        <translation>矩形</translation>
    </message>
</context>
<context>
    <name>IFilterWidget</name>
    <message>
        <source>Color Mode</source>
        <translation>彩色模式</translation>
    </message>
    <message>
        <source>B&amp;W Mode</source>
        <translation>黑白模式</translation>
    </message>
    <message>
        <source>Gray Mode</source>
        <translation>灰度模式</translation>
    </message>
    <message>
        <source>Stamp Seal Mode</source>
        <translation>印章模式</translation>
    </message>
    <message>
        <source>Anti-counterfeiting</source>
        <translation>防伪模式</translation>
    </message>
</context>
<context>
    <name>IHotkeySetting</name>
    <message>
        <source>Please enter the new shortcut directly on the keyboard</source>
        <translation>请直接在键盘上输入新的快捷键</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>IImgListItem</name>
    <message>
        <source>Replacement Scan</source>
        <translation>替换扫描</translation>
    </message>
    <message>
        <source>Scan Insertion</source>
        <translation>插入扫描</translation>
    </message>
    <message>
        <source>File Replacement</source>
        <translation>文件替换</translation>
    </message>
    <message>
        <source>File Insertion</source>
        <translation>文件插入</translation>
    </message>
</context>
<context>
    <name>IJumpFrame</name>
    <message>
        <source>Scan type switch</source>
        <translation>扫描类型切换</translation>
    </message>
    <message>
        <source>Camera Scanner</source>
        <translation>高拍仪</translation>
    </message>
    <message>
        <source>Book Scanner</source>
        <translation>书籍扫描仪</translation>
    </message>
    <message>
        <source>Please select the scan type.</source>
        <translation>请选择扫描类型。</translation>
    </message>
</context>
<context>
    <name>IMacosPermissionBox</name>
    <message>
        <source>The application requires microphone access to record the audio.</source>
        <translation>本程序需要麦克风权限才能录制声音。</translation>
    </message>
    <message>
        <source>Microphone Preferences...</source>
        <translation>麦克风设置……</translation>
    </message>
    <message>
        <source>The application requires Screen Recording access to record the video.</source>
        <translation>本程序需要录屏权限才能录制视频。</translation>
    </message>
    <message>
        <source>Screen Recording Preferences...</source>
        <translation>录屏设置……</translation>
    </message>
</context>
<context>
    <name>IMagnifierFrame</name>
    <message>
        <source>Magnifier</source>
        <translation>放大镜</translation>
    </message>
</context>
<context>
    <name>IMsgBox</name>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>IOcrFrame</name>
    <message>
        <source>Simplified Chinese;English</source>
        <translation>简体中文;英文</translation>
    </message>
    <message>
        <source>Simplified Chinese</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>英文</translation>
    </message>
    <message>
        <source>Traditional Chinese;English</source>
        <translation>繁体中文;英文</translation>
    </message>
    <message>
        <source>Traditional Chinese</source>
        <translation>繁体中文</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>Please select a language first!</source>
        <translation>请先选择语言！</translation>
    </message>
    <message>
        <source>Chinese Simplified</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>Chinese Traditional</source>
        <translation>繁体中文</translation>
    </message>
    <message>
        <source>Bashkir</source>
        <translation>巴什基尔语</translation>
    </message>
    <message>
        <source>Catalan</source>
        <translation>加泰罗尼亚语</translation>
    </message>
    <message>
        <source>Croatian</source>
        <translation>克罗地亚语</translation>
    </message>
    <message>
        <source>Czech</source>
        <translation>捷克语</translation>
    </message>
    <message>
        <source>Danish</source>
        <translation>丹麦语</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>荷兰语</translation>
    </message>
    <message>
        <source>Finnish</source>
        <translation>芬兰语</translation>
    </message>
    <message>
        <source>French</source>
        <translation>法语</translation>
    </message>
    <message>
        <source>German</source>
        <translation>德语</translation>
    </message>
    <message>
        <source>Greek</source>
        <translation>希腊语</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>意大利语</translation>
    </message>
    <message>
        <source>Indonesian</source>
        <translation>印度尼西亚语</translation>
    </message>
    <message>
        <source>Latvian</source>
        <translation>拉脱维亚语</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>波兰语</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>俄语</translation>
    </message>
    <message>
        <source>Slovak</source>
        <translation>斯洛伐克语</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>西班牙语</translation>
    </message>
    <message>
        <source>Swedish</source>
        <translation>瑞典语</translation>
    </message>
    <message>
        <source>Tatar</source>
        <translation>鞑靼语</translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation>土耳其语</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>乌克兰语</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>日语</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>韩语</translation>
    </message>
    <message>
        <source>Bangla</source>
        <translation>孟加拉语</translation>
    </message>
    <message>
        <source>Vietnamese</source>
        <translation>越南语</translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation>保加利亚语</translation>
    </message>
    <message>
        <source>Estonian</source>
        <translation>爱沙尼亚语</translation>
    </message>
    <message>
        <source>Hungarian</source>
        <translation>匈牙利语</translation>
    </message>
    <message>
        <source>Lithuanian</source>
        <translation>立陶宛语</translation>
    </message>
    <message>
        <source>Norwegian</source>
        <translation>挪威语</translation>
    </message>
    <message>
        <source>Romanian</source>
        <translation>罗马尼亚语</translation>
    </message>
    <message>
        <source>Slovenian</source>
        <translation>斯洛文尼亚语</translation>
    </message>
    <message>
        <source>Armenian</source>
        <translation>亚美尼亚语</translation>
    </message>
    <message>
        <source>Portuguese(Brazil)</source>
        <translation>葡萄牙语（巴西）</translation>
    </message>
    <message>
        <source>Portuguese(Portugal)</source>
        <translation>葡萄牙语（葡萄牙）</translation>
    </message>
    <message>
        <source>Thai</source>
        <translation>泰语</translation>
    </message>
    <message>
        <source>Arabic</source>
        <translation>阿拉伯语</translation>
    </message>
    <message>
        <source>Text recognition</source>
        <translation>文字识别</translation>
    </message>
    <message>
        <source>Export file type:</source>
        <translation>导出文件类型：</translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Modify directory</source>
        <translation>修改目录</translation>
    </message>
    <message>
        <source>Start OCR</source>
        <translation>开始识别</translation>
    </message>
    <message>
        <source>Currently selected language:</source>
        <translation>当前所选语言：</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>Storage path:</source>
        <translation>存储路径：</translation>
    </message>
    <message>
        <source>Generate progress:</source>
        <translation>生成进度：</translation>
    </message>
    <message>
        <source>Please select language:</source>
        <translation>请选择语言：</translation>
    </message>
    <message>
        <source>Text recognition has no data for this language</source>
        <translation>文字识别没有此语言的数据</translation>
    </message>
    <message>
        <source>Not installed: install the package %1</source>
        <translation>未安装：请安装软件包 %1</translation>
    </message>
    <message>
        <source>Another job is still running, please wait until it has ended</source>
        <translation>另一项任务仍在进行，请等待其结束</translation>
    </message>
    <message>
        <source>The file name must not contain &quot;/&quot;</source>
        <translation>文件名不能包含“/”</translation>
    </message>
    <message>
        <source>Text recognition has no data for the chosen language.</source>
        <translation>文字识别没有所选语言的数据。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; already exists.
Replace it with the new file once the text recognition is complete?</source>
        <translation>“%1”已存在。
文字识别完成后用新文件替换它吗？</translation>
    </message>
    <message>
        <source>The text recognition file was not made: %1</source>
        <translation>未生成文字识别文件：%1</translation>
    </message>
    <message>
        <source>File saved successfully: %1</source>
        <translation>文件保存成功：%1</translation>
    </message>
</context>
<context>
    <name>IOcrWidget</name>
    <message>
        <source>Word(OCR)</source>
        <translation>Word(OCR)</translation>
    </message>
    <message>
        <source>Excel(OCR)</source>
        <translation>Excel(OCR)</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>PDF(OCR)</source>
        <translation>PDF(OCR)</translation>
    </message>
    <message>
        <source>TXT(OCR)</source>
        <translation>TXT(OCR)</translation>
    </message>
    <message>
        <source>TIF</source>
        <translation>TIF</translation>
    </message>
    <message>
        <source>OFD</source>
        <translation>OFD</translation>
    </message>
</context>
<context>
    <name>IParameterWidget</name>
    <message>
        <source>Exposure</source>
        <translation>曝光</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色调</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>饱和度</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>锐度</translation>
    </message>
</context>
<context>
    <name>IPdfFrame</name>
    <message>
        <source>Cancelled: nothing saved</source>
        <translation>已取消：未保存任何内容</translation>
    </message>
    <message>
        <source>Cancelled: %1 of %2 pages saved in %3</source>
        <translation>已取消：%2 页中的 %1 页已保存到 %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; already exists.
Replace it with the new file once the export is complete?</source>
        <translation>“%1”已存在。
导出完成后用新文件替换它吗？</translation>
    </message>
    <message>
        <source>PDF Generator</source>
        <translation>PDF 生成器</translation>
    </message>
    <message>
        <source>Picture Preview</source>
        <translation>图片预览</translation>
    </message>
    <message>
        <source>TIF Generator</source>
        <translation>TIF 生成器</translation>
    </message>
    <message>
        <source>OFD Generator</source>
        <translation>OFD 生成器</translation>
    </message>
    <message>
        <source>Please add a picture first</source>
        <translation>请先添加图片</translation>
    </message>
    <message>
        <source>Another job is still running, please wait until it has ended</source>
        <translation>另一项任务仍在进行，请等待其结束</translation>
    </message>
    <message>
        <source>The file name must not contain &quot;/&quot;</source>
        <translation>文件名不能包含“/”</translation>
    </message>
    <message>
        <source>PDF file saved successfully!</source>
        <translation>PDF 文件保存成功！</translation>
    </message>
    <message>
        <source>TIF file saved successfully!</source>
        <translation>TIF 文件保存成功！</translation>
    </message>
    <message>
        <source>OFD file saved successfully!</source>
        <translation>OFD 文件保存成功！</translation>
    </message>
    <message>
        <source>These pictures could not be read and were left out: %1</source>
        <translation>以下图片无法读取，已略过：%1</translation>
    </message>
    <message>
        <source>Add picture</source>
        <translation>添加图片</translation>
    </message>
    <message>
        <source>Move up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>Move down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>置顶</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>置底</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Reverse order</source>
        <translation>倒序</translation>
    </message>
    <message>
        <source>NO.</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>Image file</source>
        <translation>图片文件</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>Modify directory</source>
        <translation>修改目录</translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Storage path:</source>
        <translation>存储路径：</translation>
    </message>
    <message>
        <source>Build progress:</source>
        <translation>生成进度：</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Export picture mode:</source>
        <translation>图片导出方式：</translation>
    </message>
    <message>
        <source>Original size</source>
        <translation>原始尺寸</translation>
    </message>
    <message>
        <source>Equivalently centered</source>
        <translation>等比居中</translation>
    </message>
    <message>
        <source>Adaptive size</source>
        <translation>自适应尺寸</translation>
    </message>
    <message>
        <source>Compress mode:</source>
        <translation>压缩方式：</translation>
    </message>
    <message>
        <source>No compression</source>
        <translation>不压缩</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation>LZW</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
</context>
<context>
    <name>IPopupButton</name>
    <message>
        <source>Thumbnail</source>
        <translation>缩略图</translation>
    </message>
</context>
<context>
    <name>IRecordVideoFrame</name>
    <message>
        <source>Exit recording</source>
        <translation>退出录制</translation>
    </message>
    <message>
        <source>Exit timelapse</source>
        <translation>退出延时摄影</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Complete screen recording</source>
        <translation>录屏完成</translation>
    </message>
    <message>
        <source>Do you want to open the screen recording file directory?</source>
        <translation>是否打开录屏文件所在目录？</translation>
    </message>
    <message>
        <source>Timelapse</source>
        <translation>延时摄影</translation>
    </message>
    <message>
        <source>Complete timelapse, frames: %1</source>
        <translation>延时摄影完成，共 %1 帧</translation>
    </message>
    <message>
        <source>Do you want to open the timelapse file directory?</source>
        <translation>是否打开延时摄影文件所在目录？</translation>
    </message>
    <message>
        <source>Recording stopped</source>
        <translation>录制已停止</translation>
    </message>
    <message>
        <source>The screen recording stopped</source>
        <translation>屏幕录制已停止</translation>
    </message>
</context>
<context>
    <name>IRenameWidget</name>
    <message>
        <source>Naming rules:</source>
        <translation>命名规则：</translation>
    </message>
    <message>
        <source>Prefix+Number</source>
        <translation>前缀+数字</translation>
    </message>
    <message>
        <source>Prefix:</source>
        <translation>前缀：</translation>
    </message>
    <message>
        <source>No more than 5 characters, can be empty, cannot end with a number or space</source>
        <translation>不超过 5 个字符，可为空，不能以数字或空格结尾</translation>
    </message>
    <message>
        <source>Number length:</source>
        <translation>数字长度：</translation>
    </message>
    <message>
        <source>Number start:</source>
        <translation>起始数字：</translation>
    </message>
    <message>
        <source>Number increment:</source>
        <translation>数字增量：</translation>
    </message>
    <message>
        <source>File rename preview:</source>
        <translation>重命名预览：</translation>
    </message>
</context>
<context>
    <name>IRotateWidget</name>
    <message>
        <source>No Change</source>
        <translation>不变</translation>
    </message>
    <message>
        <source>90º CW Rotation</source>
        <translation>顺时针旋转 90º</translation>
    </message>
    <message>
        <source>90º CCW Rotation</source>
        <translation>逆时针旋转 90º</translation>
    </message>
    <message>
        <source>180° Rotation</source>
        <translation>旋转 180°</translation>
    </message>
    <message>
        <source>Flip Vertically</source>
        <translation>垂直翻转</translation>
    </message>
    <message>
        <source>Flip Horizontally</source>
        <translation>水平翻转</translation>
    </message>
    <message>
        <source>Fine adjust</source>
        <translation>微调</translation>
    </message>
</context>
<context>
    <name>IScanner</name>
    <message>
        <source>Scanning...</source>
        <translation>正在扫描……</translation>
    </message>
    <message>
        <source>Waiting for the camera to send a picture...</source>
        <translation>正在等待相机送来画面……</translation>
    </message>
    <message>
        <source>Scan Settings</source>
        <translation>扫描设置</translation>
    </message>
    <message>
        <source>Take Pictures</source>
        <translation>拍照</translation>
    </message>
    <message>
        <source>Scan Mode</source>
        <translation>扫描模式</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Stop automatic scanning</source>
        <translation>停止自动扫描</translation>
    </message>
    <message>
        <source>Pause automatic scanning</source>
        <translation>暂停自动扫描</translation>
    </message>
    <message>
        <source>Resume automatic scanning</source>
        <translation>继续自动扫描</translation>
    </message>
    <message>
        <source>You have entered automatic scanning mode</source>
        <translation>您已进入自动扫描模式</translation>
    </message>
    <message>
        <source>Stop continuous shooting</source>
        <translation>停止连拍</translation>
    </message>
    <message>
        <source>Pause continuous shooting</source>
        <translation>暂停连拍</translation>
    </message>
    <message>
        <source>Resume continuous shooting</source>
        <translation>继续连拍</translation>
    </message>
    <message>
        <source>You are in continuous shooting mode</source>
        <translation>您已进入连拍模式</translation>
    </message>
    <message>
        <source>No image is generated after processing...</source>
        <translation>处理后未生成图片……</translation>
    </message>
    <message>
        <source>No book pages were found. Lay the open book on the dark base, wholly inside the picture with its spine upright, and scan again.</source>
        <translation>未找到书页。请将打开的书平放在深色底板上，使其完全位于画面内且书脊竖直，然后重新扫描。</translation>
    </message>
    <message>
        <source>The laser lines gave no better pages, so the pages were made from the photo alone. Nothing is lost.</source>
        <translation>激光线未能给出更好的书页，书页已仅由照片生成。没有任何损失。</translation>
    </message>
    <message>
        <source>The scan failed...</source>
        <translation>扫描失败……</translation>
    </message>
</context>
<context>
    <name>IScannerLeftBar</name>
    <message>
        <source>Color Mode</source>
        <translation>彩色模式</translation>
    </message>
    <message>
        <source>Stamp Mode</source>
        <translation>印章模式</translation>
    </message>
    <message>
        <source>B&amp;W Mode</source>
        <translation>黑白模式</translation>
    </message>
    <message>
        <source>Gray Mode</source>
        <translation>灰度模式</translation>
    </message>
    <message>
        <source>Document Mode</source>
        <translation>文档模式</translation>
    </message>
    <message>
        <source>Book Mode</source>
        <translation>书籍模式</translation>
    </message>
    <message>
        <source>Manual Mode</source>
        <translation>手动模式</translation>
    </message>
    <message>
        <source>Certificate Mode</source>
        <translation>证件模式</translation>
    </message>
    <message>
        <source>Original Mode</source>
        <translation>原图模式</translation>
    </message>
</context>
<context>
    <name>IScannerPopupbar</name>
    <message>
        <source>Manual Scan</source>
        <translation>手动扫描</translation>
    </message>
    <message>
        <source>Auto Scan</source>
        <translation>自动扫描</translation>
    </message>
    <message>
        <source>Continuous Scan</source>
        <translation>连续扫描</translation>
    </message>
</context>
<context>
    <name>IScannerSettingFrame</name>
    <message>
        <source>Delete blank pages</source>
        <translation>删除空白页</translation>
    </message>
    <message>
        <source>Trim</source>
        <translation>裁边</translation>
    </message>
    <message>
        <source>Auto paging left and right</source>
        <translation>自动左右分页</translation>
    </message>
    <message>
        <source>Ancient books</source>
        <translation>古籍</translation>
    </message>
    <message>
        <source>Finger-cots</source>
        <translation>指套</translation>
    </message>
    <message>
        <source>Split</source>
        <translation>拆分</translation>
    </message>
    <message>
        <source>Merge up and down</source>
        <translation>上下合并</translation>
    </message>
    <message>
        <source>Merge left and right</source>
        <translation>左右合并</translation>
    </message>
    <message>
        <source>Auto preview</source>
        <translation>自动预览</translation>
    </message>
    <message>
        <source>Hole filling</source>
        <translation>孔洞填充</translation>
    </message>
    <message>
        <source>Correct text direction</source>
        <translation>文字方向校正</translation>
    </message>
    <message>
        <source>Remove black borders</source>
        <translation>去黑边</translation>
    </message>
    <message>
        <source>Resolution Setting</source>
        <translation>分辨率设置</translation>
    </message>
    <message>
        <source>Book Mode</source>
        <translation>书籍模式</translation>
    </message>
    <message>
        <source>Identification Mode</source>
        <translation>识别模式</translation>
    </message>
    <message>
        <source>Document Mode</source>
        <translation>文档模式</translation>
    </message>
</context>
<context>
    <name>ISelectPreviewWidget</name>
    <message>
        <source>Click anywhere with the mouse to exit the preview</source>
        <translation>单击任意位置退出预览</translation>
    </message>
    <message>
        <source>Please manually box select the preview area</source>
        <translation>请手动框选预览区域</translation>
    </message>
</context>
<context>
    <name>ISettingFrame</name>
    <message>
        <source>Global Settings</source>
        <translation>全局设置</translation>
    </message>
    <message>
        <source>General</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>存储</translation>
    </message>
    <message>
        <source>Watermark</source>
        <translation>水印</translation>
    </message>
    <message>
        <source>Hotkey</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>Not play</source>
        <translation>不播放</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Ask every time before editing</source>
        <translation>每次编辑前询问</translation>
    </message>
    <message>
        <source>Automatic backup by default</source>
        <translation>默认自动备份</translation>
    </message>
    <message>
        <source>No backup by default</source>
        <translation>默认不备份</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Software name:</source>
        <translation>软件名称：</translation>
    </message>
    <message>
        <source>Software version:</source>
        <translation>软件版本：</translation>
    </message>
    <message>
        <source>Language settings</source>
        <translation>语言设置</translation>
    </message>
    <message>
        <source>Scanning sound</source>
        <translation>拍照声音</translation>
    </message>
    <message>
        <source>Image editing backup settings</source>
        <translation>图片编辑备份设置</translation>
    </message>
    <message>
        <source>Restart the software, to activate the language setting.</source>
        <translation>重新启动软件后语言设置生效。</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>低</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>中</translation>
    </message>
    <message>
        <source>Best</source>
        <translation>最佳</translation>
    </message>
    <message>
        <source>Value:</source>
        <translation>数值：</translation>
    </message>
    <message>
        <source>Image format settings</source>
        <translation>图片格式设置</translation>
    </message>
    <message>
        <source>Video format settings</source>
        <translation>视频格式设置</translation>
    </message>
    <message>
        <source>MJPG Compression ratio</source>
        <translation>MJPG 压缩率</translation>
    </message>
    <message>
        <source>Compression ratio:</source>
        <translation>压缩率：</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>Images:</source>
        <translation>图片：</translation>
    </message>
    <message>
        <source>Videos:</source>
        <translation>视频：</translation>
    </message>
    <message>
        <source>Document:</source>
        <translation>文档：</translation>
    </message>
    <message>
        <source>Modify directory</source>
        <translation>修改目录</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Automatically generate image folders with date</source>
        <translation>按日期自动生成图片文件夹</translation>
    </message>
    <message>
        <source>Prefix</source>
        <translation>前缀</translation>
    </message>
    <message>
        <source>Number start</source>
        <translation>起始数字</translation>
    </message>
    <message>
        <source>Number length</source>
        <translation>数字长度</translation>
    </message>
    <message>
        <source>Number increment</source>
        <translation>数字增量</translation>
    </message>
    <message>
        <source>File storage path</source>
        <translation>文件存储路径</translation>
    </message>
    <message>
        <source>Naming rules</source>
        <translation>命名规则</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Processing file, unable to modify image path!</source>
        <translation>正在处理文件，无法修改图片路径！</translation>
    </message>
    <message>
        <source>The cached data will be all cleared. Are you sure to change the storage path?</source>
        <translation>缓存数据将全部清除，确定要更改存储路径吗？</translation>
    </message>
    <message>
        <source>Confirm modification?</source>
        <translation>确认修改？</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Please enter the text with watermark</source>
        <translation>请输入水印文字</translation>
    </message>
    <message>
        <source>Centered</source>
        <translation>居中</translation>
    </message>
    <message>
        <source>Bottom left</source>
        <translation>左下</translation>
    </message>
    <message>
        <source>Bottom right</source>
        <translation>右下</translation>
    </message>
    <message>
        <source>Top left</source>
        <translation>左上</translation>
    </message>
    <message>
        <source>Top right</source>
        <translation>右上</translation>
    </message>
    <message>
        <source>Watermark content:</source>
        <translation>水印内容：</translation>
    </message>
    <message>
        <source>Watermark font:</source>
        <translation>水印字体：</translation>
    </message>
    <message>
        <source>Watermark size:</source>
        <translation>水印大小：</translation>
    </message>
    <message>
        <source>Watermark color:</source>
        <translation>水印颜色：</translation>
    </message>
    <message>
        <source>Watermark position:</source>
        <translation>水印位置：</translation>
    </message>
    <message>
        <source>Transparency:</source>
        <translation>透明度：</translation>
    </message>
</context>
<context>
    <name>ISmallCamera</name>
    <message>
        <source>Merge photos</source>
        <translation>合并照片</translation>
    </message>
    <message>
        <source>Switch camera</source>
        <translation>切换摄像头</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>ISwitchButton</name>
    <message>
        <source>On</source>
        <translation>开</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关</translation>
    </message>
</context>
<context>
    <name>ITextElementToolBar</name>
    <message>
        <source>color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>bold</source>
        <translation>粗体</translation>
    </message>
    <message>
        <source>italic</source>
        <translation>斜体</translation>
    </message>
    <message>
        <source>underline</source>
        <translation>下划线</translation>
    </message>
</context>
<context>
    <name>IThicknessFrame</name>
    <message>
        <source>1 thickness</source>
        <translation>1 号粗细</translation>
    </message>
    <message>
        <source>3 thickness</source>
        <translation>3 号粗细</translation>
    </message>
    <message>
        <source>5 thickness</source>
        <translation>5 号粗细</translation>
    </message>
    <message>
        <source>7 thickness</source>
        <translation>7 号粗细</translation>
    </message>
    <message>
        <source>10 thickness</source>
        <translation>10 号粗细</translation>
    </message>
    <message>
        <source>20 thickness</source>
        <translation>20 号粗细</translation>
    </message>
    <message>
        <source>30 thickness</source>
        <translation>30 号粗细</translation>
    </message>
    <message>
        <source>Solid line</source>
        <translation>实线</translation>
    </message>
    <message>
        <source>Dashed line</source>
        <translation>虚线</translation>
    </message>
</context>
<context>
    <name>ITimeButton</name>
    <message>
        <source>S</source>
        <translation>秒</translation>
    </message>
</context>
<context>
    <name>ITimelapseFrame</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Please select a delayed shooting timing time</source>
        <translation>请选择延时拍摄的间隔时间</translation>
    </message>
</context>
<context>
    <name>ITimerWidget</name>
    <message>
        <source>Recording without sound: no working microphone was found.</source>
        <translation>录制没有声音：未找到可用的麦克风。</translation>
    </message>
    <message>
        <source>The recording has no sound: no working microphone was found. Check that a microphone is connected and switched on.</source>
        <translation>录制没有声音：未找到可用的麦克风。请检查麦克风是否已连接并打开。</translation>
    </message>
    <message>
        <source>Recording...</source>
        <translation>录制中……</translation>
    </message>
    <message>
        <source>Screen recording failed to initialize, please check...</source>
        <translation>录屏初始化失败，请检查……</translation>
    </message>
    <message>
        <source>Timelapse...</source>
        <translation>延时摄影中……</translation>
    </message>
    <message>
        <source>Continuous...</source>
        <translation>连拍中……</translation>
    </message>
    <message>
        <source>Auto Scan...</source>
        <translation>自动扫描中……</translation>
    </message>
    <message>
        <source>Screen recording is abnormal...</source>
        <translation>录屏异常……</translation>
    </message>
    <message>
        <source>Failed to open input stream device</source>
        <translation>打开输入流设备失败</translation>
    </message>
    <message>
        <source>Initialization output failed</source>
        <translation>初始化输出失败</translation>
    </message>
    <message>
        <source>The recording stopped: its file could not be written. The disk may be full or the file may have reached its size limit.</source>
        <translation>录制已停止：无法写入录制文件。磁盘可能已满，或文件已达到大小上限。</translation>
    </message>
    <message>
        <source>The previous recording is still being saved; please try again.</source>
        <translation>上一段录制仍在保存中，请稍后再试。</translation>
    </message>
    <message>
        <source>What was recorded until then is saved in &quot;%1&quot;.</source>
        <translation>此前录制的内容已保存在“%1”。</translation>
    </message>
    <message>
        <source>Nothing of the recording could be saved.</source>
        <translation>录制内容均未能保存。</translation>
    </message>
</context>
<context>
    <name>ITransparentFrame</name>
    <message>
        <source>Transparency:</source>
        <translation>透明度：</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>颜色</translation>
    </message>
</context>
<context>
    <name>IUnifiedFormatWidget</name>
    <message>
        <source>A3-Horizontal</source>
        <translation>A3-横向</translation>
    </message>
    <message>
        <source>A3-Vertical</source>
        <translation>A3-纵向</translation>
    </message>
    <message>
        <source>A4-Horizontal</source>
        <translation>A4-横向</translation>
    </message>
    <message>
        <source>A4-Vertical</source>
        <translation>A4-纵向</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Top Edges</source>
        <translation>顶端对齐</translation>
    </message>
    <message>
        <source>Centered</source>
        <translation>居中</translation>
    </message>
    <message>
        <source>Bottom Edges</source>
        <translation>底端对齐</translation>
    </message>
    <message>
        <source>Align Left</source>
        <translation>左对齐</translation>
    </message>
    <message>
        <source>Align Right</source>
        <translation>右对齐</translation>
    </message>
    <message>
        <source>No Change</source>
        <translation>不变</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Overspread</source>
        <translation>铺满</translation>
    </message>
    <message>
        <source>Background Settings</source>
        <translation>背景设置</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>尺寸</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>Content Position</source>
        <translation>内容位置</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>垂直</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>水平</translation>
    </message>
    <message>
        <source>Adjustment</source>
        <translation>调整方式</translation>
    </message>
</context>
<context>
    <name>IViewImglist</name>
    <message>
        <source>Pdf composite</source>
        <translation>合成 PDF</translation>
    </message>
    <message>
        <source>Picture printing</source>
        <translation>图片打印</translation>
    </message>
    <message>
        <source>Edit mode</source>
        <translation>编辑模式</translation>
    </message>
    <message>
        <source>Please select an image file first!</source>
        <translation>请先选择图片文件！</translation>
    </message>
    <message>
        <source>The picture could not be saved: %1</source>
        <translation>图片无法保存：%1</translation>
    </message>
</context>
<context>
    <name>IVisualizer</name>
    <message>
        <source>More settings</source>
        <translation>更多设置</translation>
    </message>
    <message>
        <source>Take Pictures</source>
        <translation>拍照</translation>
    </message>
    <message>
        <source>See more features</source>
        <translation>查看更多功能</translation>
    </message>
    <message>
        <source>Timelapse</source>
        <translation>延时摄影</translation>
    </message>
    <message>
        <source>Screen Recording</source>
        <translation>录屏</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Successfully!</source>
        <translation>成功！</translation>
    </message>
    <message>
        <source>Stop continuous shooting</source>
        <translation>停止连拍</translation>
    </message>
    <message>
        <source>Pause continuous shooting</source>
        <translation>暂停连拍</translation>
    </message>
    <message>
        <source>Resume continuous shooting</source>
        <translation>继续连拍</translation>
    </message>
    <message>
        <source>You are in continuous shooting mode</source>
        <translation>您已进入连拍模式</translation>
    </message>
    <message>
        <source>Stop timelapse</source>
        <translation>停止延时摄影</translation>
    </message>
    <message>
        <source>Pause timelapse</source>
        <translation>暂停延时摄影</translation>
    </message>
    <message>
        <source>Resume timelapse</source>
        <translation>继续延时摄影</translation>
    </message>
    <message>
        <source>Current resolution: %1*%2</source>
        <translation>当前分辨率：%1*%2</translation>
    </message>
    <message>
        <source>You have entered delayed photography mode</source>
        <translation>您已进入延时摄影模式</translation>
    </message>
    <message>
        <source>Stop screen recording</source>
        <translation>停止录屏</translation>
    </message>
    <message>
        <source>Pause screen recording</source>
        <translation>暂停录屏</translation>
    </message>
    <message>
        <source>Resume screen recording</source>
        <translation>继续录屏</translation>
    </message>
    <message>
        <source>You have entered screen recording mode</source>
        <translation>您已进入录屏模式</translation>
    </message>
    <message>
        <source>No image is generated after processing...</source>
        <translation>处理后未生成图片……</translation>
    </message>
    <message>
        <source>Secondary camera not recognized</source>
        <translation>未识别到副摄像头</translation>
    </message>
</context>
<context>
    <name>IVisualizerLeftbar</name>
    <message>
        <source>Annotations</source>
        <translation>批注</translation>
    </message>
    <message>
        <source>Auto focus</source>
        <translation>自动对焦</translation>
    </message>
    <message>
        <source>Image calibration</source>
        <translation>图像校正</translation>
    </message>
    <message>
        <source>Secondary camera</source>
        <translation>副摄像头</translation>
    </message>
    <message>
        <source>Comparison</source>
        <translation>对比</translation>
    </message>
    <message>
        <source>Freeze</source>
        <translation>冻结</translation>
    </message>
    <message>
        <source>Auto edging</source>
        <translation>自动裁边</translation>
    </message>
    <message>
        <source>Select preview</source>
        <translation>选区预览</translation>
    </message>
    <message>
        <source>Reading Aid</source>
        <translation>阅读辅助</translation>
    </message>
    <message>
        <source>Spotlight</source>
        <translation>聚光灯</translation>
    </message>
    <message>
        <source>Magnifier</source>
        <translation>放大镜</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>旋转</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>翻转</translation>
    </message>
</context>
<context>
    <name>IVisualizerPopupbar</name>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
    <message>
        <source>Screen capture</source>
        <translation>全屏拍摄</translation>
    </message>
    <message>
        <source>Partial capture</source>
        <translation>局部拍摄</translation>
    </message>
    <message>
        <source>Continuous capture</source>
        <translation>连续拍摄</translation>
    </message>
    <message>
        <source>Capture to clipboard</source>
        <translation>拍摄到剪贴板</translation>
    </message>
</context>
<context>
    <name>ImageMergeWidget</name>
    <message>
        <source>Horizontal</source>
        <translation>横向</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>纵向</translation>
    </message>
    <message>
        <source>Horizontal and vertical</source>
        <translation>横向和纵向</translation>
    </message>
</context>
<context>
    <name>MainFrame</name>
    <message>
        <source>The picture could not be saved.</source>
        <translation>图片无法保存。</translation>
    </message>
    <message>
        <source>The PDF could not be made.</source>
        <translation>无法生成 PDF。</translation>
    </message>
    <message>
        <source>The TIFF file could not be made.</source>
        <translation>无法生成 TIFF 文件。</translation>
    </message>
    <message>
        <source>The OFD file could not be made.</source>
        <translation>无法生成 OFD 文件。</translation>
    </message>
    <message>
        <source>The picture could not be saved.
%1
%2</source>
        <translation>图片无法保存。
%1
%2</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Pallarix</source>
        <translation>Pallarix</translation>
    </message>
    <message>
        <source>Confirm modification?</source>
        <translation>确认修改？</translation>
    </message>
    <message>
        <source>Please place your identification card face up and continue scanning</source>
        <translation>请将身份证正面朝上放置后继续扫描</translation>
    </message>
    <message>
        <source>Please place your identification card face down and continue scanning</source>
        <translation>请将身份证反面朝上放置后继续扫描</translation>
    </message>
    <message>
        <source>Please put the ID card into the card reader slot</source>
        <translation>请将身份证放入读卡器卡槽</translation>
    </message>
    <message>
        <source>Please manually box the area</source>
        <translation>请手动框选区域</translation>
    </message>
    <message>
        <source>Please manually select the scanning area</source>
        <translation>请手动选择扫描区域</translation>
    </message>
    <message>
        <source>Documents within the area will be split</source>
        <translation>区域内的文档将被分别裁切</translation>
    </message>
</context>
<context>
    <name>ISearchablePdf</name>
    <message>
        <source>Searchable (text recognition)</source>
        <translation>可搜索（文字识别）</translation>
    </message>
    <message>
        <source>Text recognition has no data for the chosen language.</source>
        <translation>文字识别没有所选语言的数据。</translation>
    </message>
    <message>
        <source>No text was recognised on: %1</source>
        <translation>以下页面未识别到文字：%1</translation>
    </message>
    <message>
        <source>These pictures could not be read and were left out: %1</source>
        <translation>以下图片无法读取，已略过：%1</translation>
    </message>
</context>
<context>
    <name>IniFile</name>
    <message>
        <source>%1: &quot;%2&quot; replaced by %3</source>
        <translation>%1：“%2”已替换为 %3</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; removed (unknown or too long)</source>
        <translation>%1：“%2”已删除（未知或过长）</translation>
    </message>
</context>
</TS>
